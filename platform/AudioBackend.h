#pragma once
// The sound-card layer under the capture source and the generator's output:
// a PCM format record, one opened PCM stream (AudioPcm) and the backend that
// opens streams and answers format queries. The ALSA backend is the real one;
// FakeAudioBackend (platform/FakeAudioBackend.h) stands behind the same
// interface for refusals and faults. AudioStream (platform/AudioStream.h)
// runs the worker thread over an AudioPcm.
//
// Every result is 0 (or a count >= 0) for success and a negative errno value
// for a failure, as ALSA reports them; ErrorText gives the text.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <poll.h>

// The PCM format record: the fields of a WAV file's format chunk.
struct AudioFormat {
  uint16_t formatTag = 1;  // 1 = PCM
  uint16_t channels = 2;
  uint32_t samplesPerSec = 48000;
  uint32_t avgBytesPerSec = 192000;
  uint16_t blockAlign = 4;
  uint16_t bitsPerSample = 16;
  uint16_t cbSize = 0;

  // PCM from rate, bits and channels: block align = bits x channels / 8,
  // average bytes per second = bits x channels x rate / 8 (computed in 64 bits
  // and saturated to the field).
  static AudioFormat Pcm(uint32_t rate, uint32_t bits, uint32_t channels);

  bool operator==(const AudioFormat&) const = default;
};

enum class AudioDirection { Capture, Playback };

// The device name used when no setting names another.
inline constexpr const char* kDefaultAudioDevice = "default";

// One opened, configured PCM stream (interleaved frames). Used by one thread
// at a time: the owner until the worker starts, then the worker.
class AudioPcm {
 public:
  virtual ~AudioPcm() = default;  // closes the stream

  // The descriptors to poll for this stream (appended to fds).
  virtual int PollDescriptors(std::vector<pollfd>& fds) = 0;
  // Reduces the polled revents of those descriptors to POLLIN / POLLOUT / POLLERR.
  virtual int PollRevents(pollfd* fds, int count, unsigned short* revents) = 0;

  virtual int Start() = 0;
  virtual int Prepare() = 0;
  virtual int Drop() = 0;
  // After -EPIPE (xrun) or -ESTRPIPE (suspend): makes the stream usable again
  // (prepared; a capture stream must then be started).
  virtual int Recover(int err) = 0;

  // Non-blocking: frames transferred (>= 0) or a negative error (-EAGAIN when
  // nothing can be transferred now, -EPIPE on an xrun).
  virtual int64_t Read(void* frames, int64_t count) = 0;
  virtual int64_t Write(const void* frames, int64_t count) = 0;

  // The ring size the device granted, in frames.
  virtual int64_t BufferFrames() const = 0;
};

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;

  // Opens device for the direction with exactly this rate, channel count and
  // sample width, sized for blocks of blockFrames frames (the ring holds at
  // least two blocks where the device allows it).
  virtual int Open(const std::string& device, AudioDirection dir, const AudioFormat& format, int64_t blockFrames,
                   std::unique_ptr<AudioPcm>* pcm) = 0;

  // 0 when the device accepts the format for the direction (nothing stays open).
  virtual int QueryFormat(const std::string& device, AudioDirection dir, const AudioFormat& format) = 0;

  // The system's text for a result (empty for 0), at most 256 characters.
  virtual std::string ErrorText(int err) const = 0;
};

// The ALSA backend (one for the process).
AudioBackend& AlsaAudioBackend();
