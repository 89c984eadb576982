#pragma once
// An in-memory sound card behind the AudioBackend interface, for the tests of
// everything above the ALSA layer: refusals (open errors, refused formats),
// faults (xruns, a device that goes away), a capture device fed frame by
// frame, and a playback device that takes frames only as fast as the test
// allows. Each opened stream is pollable (an eventfd that is readable while
// the stream can transfer), so the real worker code runs unchanged.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/AudioBackend.h"

class FakeAudioBackend : public AudioBackend {
 public:
  // The shared state of one opened stream (kept after the stream closes).
  class Device {
   public:
    Device(AudioDirection dir, const AudioFormat& format, int64_t blockFrames);
    ~Device();

    // Capture: queue frames (interleaved bytes, whole frames) or an error
    // (-EPIPE for an overrun, -ENODEV for a device that went away) that the
    // next read returns in their order.
    void Feed(const void* bytes, size_t size);
    void FeedError(int err);
    // Playback: let the device take this many more frames.
    void Allow(int64_t frames);
    // Playback: queue an error for the next write.
    void WriteError(int err);

    // Everything written so far (playback).
    std::vector<uint8_t> Written() const;
    // Waits (at most timeoutMs) until at least bytes were written; true when they were.
    bool WaitWritten(size_t bytes, int timeoutMs) const;
    // Waits until the worker has consumed everything fed; true when it has.
    bool WaitDrained(int timeoutMs) const;

    AudioDirection direction() const { return m_dir; }
    AudioFormat format() const { return m_format; }
    int64_t blockFrames() const { return m_blockFrames; }
    bool IsClosed() const;
    int StartCount() const;
    int DropCount() const;

   private:
    friend class FakePcm;
    void UpdateReadiness();  // m_lock held

    const AudioDirection m_dir;
    const AudioFormat m_format;
    const int64_t m_blockFrames;
    int m_fd;  // readable while a transfer can proceed
    bool m_signalled = false;
    mutable std::mutex m_lock;
    mutable std::condition_variable m_changed;
    std::deque<uint8_t> m_input;       // capture bytes
    std::deque<std::pair<size_t, int>> m_errors;  // (input offset, error); playback: offset 0
    size_t m_consumed = 0;             // capture bytes read so far
    int64_t m_allowed = 0;             // playback frames still accepted
    std::vector<uint8_t> m_written;
    bool m_closed = false;
    int m_starts = 0;
    int m_drops = 0;
  };

  // Decides open and query results; the default accepts everything.
  std::function<int(const std::string& device, AudioDirection dir, const AudioFormat& format)> check;

  int Open(const std::string& device, AudioDirection dir, const AudioFormat& format, int64_t blockFrames,
           std::unique_ptr<AudioPcm>* pcm) override;
  int QueryFormat(const std::string& device, AudioDirection dir, const AudioFormat& format) override;
  std::string ErrorText(int err) const override;

  // The device of the last successful open (null before any).
  std::shared_ptr<Device> LastDevice() const;
  int OpenCount() const;
  // Waits (at most timeoutMs) until OpenCount() >= n.
  bool WaitOpened(int n, int timeoutMs) const;
  std::string LastDeviceName() const;
  AudioDirection LastQueryDirection() const;

 private:
  mutable std::mutex m_lock;
  mutable std::condition_variable m_opened;
  std::shared_ptr<Device> m_last;
  int m_opens = 0;
  std::string m_lastName;
  AudioDirection m_lastQuery = AudioDirection::Playback;
};
