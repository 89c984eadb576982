#pragma once
// The bench's cable: a test-private PulseAudio server with one null sink
// ("bench", 48 kHz stereo) as its default sink and the sink's monitor as its
// default source, reached by every ALSA client of this process as the
// "default" device through ALSA's pulse plugin. What plays into "default"
// comes back, paced in real time by the server's clock, from a capture of
// "default".
//
// How the server runs here (as root in CI, as a user elsewhere):
//   pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit
//              --use-pid-file=no --realtime=no --high-priority=no
//              -L "module-native-protocol-unix socket=<folder>/run/native auth-anonymous=1"
//              -L "module-null-sink sink_name=bench rate=48000 channels=2"
//   - -n: no default.pa (no hardware modules, no stream-restore, no
//     suspend-on-idle), so the null sink is the only sink and at 100 %.
//   - Not --system (that is the system-wide daemon): a per-user server
//     started by root only warns ("not intended to be run as root").
//   - HOME, XDG_CONFIG_HOME, PULSE_RUNTIME_PATH, PULSE_STATE_PATH and
//     XDG_RUNTIME_DIR of the server point into the folder, so nothing of the
//     machine's own sound set-up is read or touched, and two tests never meet.
//   - --exit-idle-time=-1 and --disallow-exit: the server stays up while no
//     client is connected (between the instruments' runs) and no client can
//     end it; the test ends it with SIGTERM.
//   - auth-anonymous=1: the test process has its own HOME, so it does not
//     share the server's cookie.
// The ALSA side: an asoundrc in the folder, appended to ALSA's own
// configuration through ALSA_CONFIG_PATH (before the process first uses
// ALSA), that makes "default" (pcm and ctl) the pulse plugin with the
// server's socket named; PULSE_SERVER names it as well for any other
// PulseAudio client of the process.

#include <sys/types.h>

#include <string>

class PulseBench {
 public:
  // Starts the server below folder and points this process's ALSA at it;
  // Ready() tells whether it answers.
  explicit PulseBench(const std::string& folder);
  ~PulseBench();  // SIGTERM, then waits for the server
  PulseBench(const PulseBench&) = delete;
  PulseBench& operator=(const PulseBench&) = delete;

  bool Ready() const { return m_ready; }
  // What went wrong when not ready, and the server's log.
  const std::string& Failure() const { return m_failure; }
  std::string Log() const;
  // The output of "pactl <args>" against this server.
  std::string Pactl(const std::string& args) const;

 private:
  bool Start();
  std::string m_folder, m_socket, m_log;
  pid_t m_pid = -1;
  bool m_ready = false;
  std::string m_failure;
};
