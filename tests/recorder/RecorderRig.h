#pragma once
// A recorder centre with its view on the fake sound card (or a named ALSA
// device), record files in a private folder, a stand-in data-file pane that
// counts WM_DATA_FILE_SAVED, and message boxes recorded.

#include <QCoreApplication>
#include <QObject>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

#include "RecorderTestFiles.h"
#include "TestEnv.h"
#include "framework/WinMessage.h"
#include "platform/FakeAudioBackend.h"
#include "platform/MessageBox.h"
#include "recorder/CJlyView.h"
#include "recorder/JlyMngCenter.h"
#include "wavedata/TempFileMng.h"
#include "wavedata/plotpoints.h"

class SavedNotices : public QObject {
 public:
  std::atomic<int> count{0};
  bool event(QEvent* e) override {
    if (WinMessage* m = AsWinMessage(e); m && m->message() == WM_DATA_FILE_SAVED) {
      ++count;
      return true;
    }
    return QObject::event(e);
  }
};

struct RecorderRig {
  FakeAudioBackend fake;
  RecordingMessageBoxHandler boxes;
  std::string folder = testenv::makeTempDir("jly");
  TempFileMng temp{testenv::makeTempDir("sm")};
  JlyMngCenter centre{&temp};
  CJlyView view{&centre};
  SavedNotices pane;

  // blockFrames: the sound card's block; device: an ALSA name, or empty for the fake card.
  explicit RecorderRig(uint32_t blockFrames, const std::string& device = {}, uint32_t rate = 48000) {
    if (device.empty())
      centre.m_waveIn.m_device.SetBackend(&fake);
    else
      centre.m_waveIn.m_device.SetName(device);
    centre.m_waveIn.m_bufferBytes = blockFrames * 4;
    centre.m_waveIn.m_sampleRate = rate;
    centre.m_recordMng.SetFolderSource([this] { return folder; });
    centre.SetView(&view);
    centre.SetDataFilePane(&pane);
    view.resize(800, 400);
    view.OnInitialUpdate();
  }
  ~RecorderRig() { centre.EndForShutdown(); }

  bool Start(bool ch1, bool ch2) {
    centre.m_bCh1 = ch1;
    centre.m_bCh2 = ch2;
    return centre.StartRecord(recordflags::WriteFile);
  }
  // Feeds frames [first, first + count) of the test signal to the fake card
  // and waits until the capture worker has taken them.
  bool Feed(int64_t first, int64_t count) { return FeedWith(first, count, rectest::Left, rectest::Right); }
  bool FeedWith(int64_t first, int64_t count, int16_t (*left)(int64_t), int16_t (*right)(int64_t)) {
    std::vector<uint8_t> b(static_cast<size_t>(count) * 4);
    for (int64_t i = 0; i < count; ++i) {
      const int16_t l = left(first + i), r = right(first + i);
      std::memcpy(&b[static_cast<size_t>(4 * i)], &l, 2);
      std::memcpy(&b[static_cast<size_t>(4 * i + 2)], &r, 2);
    }
    auto dev = fake.LastDevice();
    if (!dev) return false;
    dev->Feed(b.data(), b.size());
    return dev->WaitDrained(10000);
  }
  // Frames in a track, from its extent.
  int64_t TrackFrames(const std::string& name, double rate = 48000) {
    double start = 0, length = 0;
    if (!centre.m_waveMng.GetTrackExtent(name, &start, &length)) return -1;
    return static_cast<int64_t>(length * rate / 1e9 + 0.5);
  }
  // True when the track holds sample(first + i) at [first, first + count):
  // its point list of about one sample per column over that stretch has,
  // in every column, the minimum and maximum of the samples the track's
  // column grid puts there.
  bool TrackHolds(const std::string& name, int64_t first, int32_t count, const std::function<double(int64_t)>& sample,
                  double rate = 48000) {
    plotpoints p(count);
    p.xmin = (static_cast<double>(first) + 0.5) / rate * 1e9;
    p.xmax = p.xmin + count / rate * 1e9;
    if (!centre.m_waveMng.GetPlotPoints(name, &p, nullptr) || p.len < count - 2) return false;
    const double spp = p.samplesPerPixel;
    const int64_t firstColumn = static_cast<int64_t>(std::floor((first + 0.5) / spp));
    for (int32_t e = 0; e < p.len; ++e) {
      double lo = 1e300, hi = -1e300;
      for (int64_t i = first - 2; i < first + count + 2; ++i)
        if (static_cast<int64_t>(std::floor(static_cast<double>(i) / spp)) == firstColumn + p.columns[e])
          lo = std::min(lo, sample(i)), hi = std::max(hi, sample(i));
      if (p.mins[e] != lo || p.maxs[e] != hi) {
        ADD_FAILURE() << name << " column " << p.columns[e] << ": " << p.mins[e] << ".." << p.maxs[e] << " instead of "
                      << lo << ".." << hi;
        return false;
      }
    }
    return true;
  }
  // Runs the event loop until pred holds (at most timeoutMs).
  static bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 10000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > until) return false;
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }
};

inline void ExpectSignalFile(const rectest::SoxFile& f, int channels, int64_t first, int64_t frames, int onlyChannel = -1) {
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.channels, channels);
  ASSERT_EQ(f.Frames(), frames);
  for (int64_t i = 0; i < frames; ++i) {
    if (channels == 2) {
      ASSERT_EQ(f.samples[2 * i], rectest::Left(first + i)) << "frame " << first + i;
      ASSERT_EQ(f.samples[2 * i + 1], rectest::Right(first + i)) << "frame " << first + i;
    } else {
      ASSERT_EQ(f.samples[i], onlyChannel == 1 ? rectest::Right(first + i) : rectest::Left(first + i)) << "frame " << first + i;
    }
  }
}
