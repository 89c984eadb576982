// quivarel-devsim: a simulated USB acquisition device on a new
// pseudo-terminal. Prints the slave node, then plays the device until
// SIGINT or SIGTERM.
//   quivarel-devsim [--small] [--vendor NAME] [--model NAME] [--flags N]
//                   [--wrong-echo] [--answer-length N] [--truncate N]
//                   [--silent hello|challenge|confirmation|ack|queries]
//                   [--fault-times N]
//                   [--split] [--garbage] [--stop-mid-frame N] [--refuse-status]
// Once ready it answers the sources' commands with data frames of sines.

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "UsbDevSim.h"
#include "UsbDevSimData.h"
#include "platform/Decimal.h"

namespace {

// Only the signal handler sets this and only the pause loop in main reads it; being volatile
// sig_atomic_t, the handler's write is seen once pause returns.
volatile sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// On success *out gets the value read by decimal::ReadWhole, which must lie in [lo, hi]; otherwise
// *out is left alone and false makes the option's else-if fail.
bool ParseInt(const char* s, long lo, long hi, long* out) {
  int64_t v = 0;
  if (!decimal::ReadWhole(s, lo, hi, &v)) return false;
  *out = static_cast<long>(v);
  return true;
}

// The 2 it returns is used by main as the exit status for any bad command line.
int Usage() {
  std::fprintf(stderr,
               "usage: quivarel-devsim [--small] [--vendor NAME] [--model NAME] [--flags N] [--wrong-echo]\n"
               "       [--answer-length N] [--truncate N] [--silent hello|challenge|confirmation|ack|queries]\n"
               "       [--fault-times N] [--split] [--garbage] [--stop-mid-frame N] [--refuse-status]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  devsim::Config c;
  devsim::DataConfig d;
  // An option that takes a value consumes it with ++i only after it is accepted; a missing or
  // out-of-range value skips every branch to the final else, so "--flags 300" fails the 0..255
  // range and exits with 2.
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
    long v = 0;
    if (a == "--small") {
      c.small = true;
    } else if (a == "--wrong-echo") {
      c.echo = devsim::Echo::Wrong;
    } else if (a == "--vendor" && next) {
      c.vendor = argv[++i];
    } else if (a == "--model" && next) {
      c.model = argv[++i];
    } else if (a == "--flags" && next && ParseInt(next, 0, 255, &v)) {
      c.flags = static_cast<uint8_t>(v), ++i;
    } else if (a == "--answer-length" && next && ParseInt(next, 0, 1000, &v)) {
      c.answerLength = static_cast<size_t>(v), ++i;
    } else if (a == "--truncate" && next && ParseInt(next, 1, 1000, &v)) {
      c.truncateIdentityTo = static_cast<size_t>(v), ++i;
    } else if (a == "--fault-times" && next && ParseInt(next, -1, 1000000, &v)) {
      c.faultTimes = static_cast<int>(v), ++i;
    } else if (a == "--split") {
      d.splitFrames = true;
    } else if (a == "--garbage") {
      d.garbageBetweenFrames = true;
    } else if (a == "--refuse-status") {
      d.statusCode = 32;
    } else if (a == "--stop-mid-frame" && next && ParseInt(next, 0, 1000000, &v)) {
      d.stopMidFrameAfter = static_cast<int>(v), ++i;
    } else if (a == "--silent" && next) {
      // The word after --silent is consumed even when it is unknown, and an unknown word also ends
      // in Usage.
      const std::string s = argv[++i];
      if (s == "hello") c.silence = devsim::Silence::Hello;
      else if (s == "challenge") c.silence = devsim::Silence::Challenge;
      else if (s == "confirmation") c.silence = devsim::Silence::Confirmation;
      else if (s == "ack") c.silence = devsim::Silence::Acknowledge;
      else if (s == "queries") c.silence = devsim::Silence::Queries;
      else return Usage();
    } else {
      return Usage();
    }
  }
  std::string slave;
  // On success slave holds the node's path; a negative result leaves errno for perror.
  int master = devsim::OpenPtyMaster(&slave);
  if (master < 0) {
    std::perror("quivarel-devsim: pseudo-terminal");
    return 1;
  }
  devsim::Simulator sim(c);
  // The data device is built on sim and master before Start, so it exists before the simulator
  // begins on master.
  devsim::DataDevice data(sim, master, c, d);
  if (!sim.Start(master)) {
    std::fprintf(stderr, "quivarel-devsim: cannot start\n");
    ::close(master);
    return 1;
  }
  // The slave path is the only line on stdout, flushed at once so a reading process gets it
  // without waiting for exit.
  std::printf("%s\n", slave.c_str());
  std::fflush(stdout);
  // Zero-initialised, so no flags and an empty mask; the handlers go in only after the path is
  // printed.
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  ::sigaction(SIGINT, &sa, nullptr);
  ::sigaction(SIGTERM, &sa, nullptr);
  while (!g_stop) ::pause();
  // Done before close so that nothing still works on master once it is closed.
  data.Halt();  // the simulator and the stream
  ::close(master);
  return 0;
}
