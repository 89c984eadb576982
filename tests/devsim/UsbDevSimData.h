#pragma once
// The data half of the simulated USB device: it answers the host's command
// frames once the handshake is done and sends data frames of sines of known
// frequency and amplitude per channel, at the rate and memory depth the
// host commanded. Full device: the oscilloscope function (one block per
// acquire command) and the recorder function (a stream of frames from the
// acquire command until the stop). Small device: its 6-byte commands, one
// block per request. Switches split frames into small pieces, put garbage
// between frames, refuse the status request, or stop in the middle of a
// frame.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "UsbDevSim.h"

namespace devsim {

struct Wave {
  double frequency = 1000;  // Hz
  double amplitude = 100;   // in sample units (at most 127)
};

// Sample `index` of a wave sampled at `rate`: round(amplitude x sin(2 pi f
// index / rate)) as the device's signed byte, or offset by 128 when unsigned.
uint8_t SineByte(const Wave& w, int64_t index, uint32_t rate, bool isSigned);

struct DataConfig {
  Wave wave[2] = {{1000, 100}, {250, 60}};
  uint32_t scopeGain[2] = {100000, 50000};   // x 100000
  uint32_t scopeOffset[2] = {0, 25000};      // x 100000
  uint32_t recorderGain[2] = {1000, 2000};   // x 1000
  uint32_t recorderFrameBytes = 20000;       // sample bytes per streamed frame
  std::vector<uint8_t> smallIds{1, 2};       // channels the small device lists
  uint8_t statusCode = 1;                    // 16 or 32: the status request is refused
  int stillStopping = 0;                     // recorder: "still stopping" replies before the acknowledgement
  bool splitFrames = false;                  // data frames go out in pieces of random size
  bool garbageBetweenFrames = false;         // bytes that start no message before every data frame
  int stopMidFrameAfter = -1;                // after this many data frames, half a frame, then silence
  int shortScopeFrames = 0;                  // the first ones hold one step less than their block
  uint32_t seed = 1;
};

class DataDevice {
 public:
  // Installs itself as the simulator's host-bytes hook (before sim.Start);
  // writes its replies and frames to masterFd, the simulator's.
  DataDevice(Simulator& sim, int masterFd, const Config& config, DataConfig data);
  ~DataDevice();  // stops the simulator, then the stream
  DataDevice(const DataDevice&) = delete;
  DataDevice& operator=(const DataDevice&) = delete;

  // Every command the host sent, as its bytes, in order.
  std::vector<std::vector<uint8_t>> Commands();
  size_t CommandCount();
  int DataFrames() const { return m_frames.load(); }
  // The rate last commanded (full device), Hz.
  uint32_t Rate() const { return m_rate.load(); }
  bool Streaming() const { return m_streaming.load(); }
  // Ends the device's activity: the simulator and the stream stop (the
  // pseudo-terminal can then be closed, as by an unplug).
  void Halt();

  // The data frames as this device builds them (block = samples from index `first`).
  std::vector<uint8_t> ScopeFrame(uint32_t rate, int64_t steps, uint32_t blockBytesExtra = 0) const;
  std::vector<uint8_t> RecorderFrame(int64_t first, int64_t steps) const;
  std::vector<uint8_t> SmallFrame(int64_t steps) const;

 private:
  void OnHostBytes(const uint8_t* bytes, size_t count);
  void OnFullCommand(const std::vector<uint8_t>& c);
  void OnSmallCommand(const std::vector<uint8_t>& c);
  // Writes a data frame with the switches applied; false when the device
  // stops here (mid-frame) or the line is gone.
  bool WriteDataFrame(const std::vector<uint8_t>& frame, bool small);
  void Stream();
  // Writes every byte unless the device halts or the stream is told to end.
  bool Put(const std::vector<uint8_t>& bytes);
  void StopStream();

  Simulator& m_sim;
  int m_fd;
  std::mutex m_writeLock;
  std::atomic<bool> m_halted{false};
  Config m_config;
  DataConfig m_data;
  std::mutex m_lock;  // the command log
  std::vector<std::vector<uint8_t>> m_commands;
  std::vector<uint8_t> m_in;
  std::atomic<uint32_t> m_rate{0};
  std::atomic<int> m_frames{0};
  std::atomic<bool> m_silent{false};
  std::atomic<bool> m_streaming{false};
  std::atomic<bool> m_quitStream{false};
  std::thread m_stream;
  uint32_t m_rng;
};

}  // namespace devsim
