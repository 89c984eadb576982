/*
 * Drives the demo source. Starting the first channel starts a worker that, every period, makes one
 * block per active channel from its synthesiser and hands them to the sink as one message;
 * stopping the last channel quits and joins that worker. The source lock m_lock guards the block
 * buffers, the sequence number and each channel's switch-on, and the worker holds it while it
 * builds and delivers. The quit lock and condition variable only carry the stop request.
 */
#include "acquisition/CYanshiWave.h"

#include <chrono>
#include <cstdio>
#include <system_error>

#include "platform/MessageBox.h"

CYanshiWave::CYanshiWave(void* user, WaveSinkCallback sink) : m_user(user), m_sink(sink) {}

CYanshiWave::~CYanshiWave() {
  StopCh1();
  StopCh2();
  m_ch1Wave.Clear();
  m_ch2Wave.Clear();
}

// Periods below 10 ms are raised to 10: 0 or -5 gives 10, while 500 stays 500.
int32_t CYanshiWave::EffectivePeriodMs(int32_t periodMs) { return periodMs < kMinPeriodMs ? kMinPeriodMs : periodMs; }

bool CYanshiWave::StartCh1() { return StartChannel(1); }
bool CYanshiWave::StartCh2() { return StartChannel(2); }
void CYanshiWave::StopCh1() { StopChannel(1); }
void CYanshiWave::StopCh2() { StopChannel(2); }

bool CYanshiWave::StartChannel(int channel) {
  // The length is read once here, so a change affects only channels started later.
  const int32_t length = m_samplesPerBlock.load();
  if (length < 1) return false;
  std::vector<int32_t>& block = channel == 1 ? m_ch1Block : m_ch2Block;
  {
    std::lock_guard<std::mutex> g(m_lock);
    try {
      block.assign(static_cast<size_t>(length), 0);
    } catch (...) {
      return false;
    }
  }
  // Only the first channel starts the worker. The channel's flag is set after the worker runs, and
  // the worker skips the channel until then.
  if (!m_ch1On && !m_ch2On && !StartThread()) {
    std::lock_guard<std::mutex> g(m_lock);
    std::vector<int32_t>().swap(block);
    return false;
  }
  std::lock_guard<std::mutex> g(m_lock);
  (channel == 1 ? m_ch1On : m_ch2On) = true;
  return true;
}

void CYanshiWave::StopChannel(int channel) {
  {
    std::lock_guard<std::mutex> g(m_lock);
    (channel == 1 ? m_ch1On : m_ch2On) = false;
  }
  // The worker takes the source lock for every block, so joining it while holding that lock would
  // never return.
  if (!m_ch1On && !m_ch2On) StopThread();  // never under the source lock
  std::lock_guard<std::mutex> g(m_lock);
  std::vector<int32_t>().swap(channel == 1 ? m_ch1Block : m_ch2Block);
}

bool CYanshiWave::StartThread() {
  if (m_worker.joinable()) return true;
  {
    std::lock_guard<std::mutex> g(m_lock);
    // Each new worker numbers its messages from 1.
    m_sequence = 1;
  }
  {
    std::lock_guard<std::mutex> g(m_quitLock);
    m_quit = false;
  }
  try {
    m_worker = std::thread(&CYanshiWave::WorkerThread, this);
  } catch (const std::system_error& e) {
    char text[64];
    std::snprintf(text, sizeof text, "启动线程失败！  %d", e.code().value());
    ShowMessageBox(text);
    return false;
  } catch (...) {
    ShowMessageBox("启动线程失败！  0");
    return false;
  }
  return true;
}

void CYanshiWave::StopThread() {
  if (!m_worker.joinable()) return;
  {
    std::lock_guard<std::mutex> g(m_quitLock);
    m_quit = true;
  }
  m_quitEvent.notify_all();
  m_worker.join();
}

void CYanshiWave::WorkerThread() {
  std::unique_lock<std::mutex> lk(m_quitLock);
  while (!m_quit) {
    auto period = std::chrono::milliseconds(EffectivePeriodMs(m_periodMs.load()));
    // The wait returns true early only once StopThread has set m_quit. The period is re-read every
    // round, so a change applies at the next wait.
    if (m_quitEvent.wait_for(lk, period, [this] { return m_quit; })) break;
    // The quit lock is released while blocks are made, so StopThread can set the flag without
    // waiting for a block to finish.
    lk.unlock();
    GenerateBlocks();
    lk.lock();
  }
}

void CYanshiWave::GenerateBlocks() {
  std::lock_guard<std::mutex> g(m_lock);
  if (!m_user) return;
  WaveUpdateMsg msg;
  const int32_t seq = static_cast<int32_t>(m_sequence);
  for (int channel = 1; channel <= 2; ++channel) {
    bool on = channel == 1 ? m_ch1On.load() : m_ch2On.load();
    std::vector<int32_t>& block = channel == 1 ? m_ch1Block : m_ch2Block;
    if (!on || block.empty()) continue;
    CBasicCreatWave& synth = Synth(channel);
    // Restarting at position 0 makes every block show the same stretch of the waves.
    synth.ResetPosition();
    // The length is in bytes, 4 per int32 sample: 10000 samples ask for 40000 bytes.
    synth.Generate(block.data(), static_cast<int64_t>(block.size()) * 4);
    msg.AddInfo(seq, channel, static_cast<int32_t>(block.size()), sampletype::Int32Live, block.data(),
                synth.GetSampleRate());
  }
  if (msg.count == 0) return;
  if (m_sink) m_sink(m_user, &msg);
  ++m_sequence;
}

void CYanshiWave::SetPhaseDifference(int32_t degrees) {
  int32_t id = m_ch2Wave.GetFirstWave(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
  // An id of -2 means CH2 has no component wave, and nothing is changed.
  if (id != -2) m_ch2Wave.SetPhase(id, degrees);
}

void CYanshiWave::EditSynth(int channel, const std::function<void(CBasicCreatWave&)>& edit) {
  std::lock_guard<std::mutex> g(m_lock);
  edit(Synth(channel));
}
