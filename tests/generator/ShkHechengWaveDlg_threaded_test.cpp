// The synthesis dialog applied again and again while the channel plays:
// every played block comes from one whole list, the old or the new one.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <cstring>
#include <thread>

#include "app/CClrListCtrl.h"
#include "generator/HsfMngCenter.h"
#include "generator/ShkHechengWaveDlg.h"
#include "platform/FakeAudioBackend.h"
#include "platform/MessageBox.h"
#include "WaveDialogDriver.h"

using namespace wavedlg;

TEST(ShkHechengWaveDlgThreaded, EditsWhilePlayingNeverPlayAPartOfAList) {
  RecordingMessageBoxHandler boxes;
  FakeAudioBackend fake;
  HsfMngCenter centre(nullptr, nullptr);
  centre.Output().Device().SetBackend(&fake);
  centre.EnableCalibration(false);
  ASSERT_TRUE(centre.SetSampleRate(8000));
  const int64_t block = centre.Output().BlockFrames();  // 2000
  centre.AddWave(1, wavekind::Sine, 8000, 1000, 0, 0, 0.5);
  ASSERT_TRUE(centre.StartCH1());
  std::atomic<bool> stop{false};
  auto device = fake.LastDevice();
  std::thread feeder([&] {
    while (!stop.load()) {
      device->Allow(block);
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  // The same sound from one wave of 8000 or from two of 4000 each: a block
  // made from a part of the two-wave list would peak at 4000.
  for (int i = 0; i < 40; ++i) {
    ShkHechengWaveDlg dlg(&centre.Output(), 1);
    // Rows chosen from code: a shown window would start Qt's own image threads.
    for (CClrListCtrl* list = dlg.List(); list->topLevelItemCount() > 0;) {
      list->setCurrentItem(list->topLevelItem(0));
      Click(&dlg, ShkHechengWaveDlg::IDC_REMOVE);
    }
    const int parts = i % 2 == 0 ? 2 : 1;
    for (int p = 0; p < parts; ++p) {
      TypeInto(&dlg, ShkHechengWaveDlg::IDC_FREQUENCY, "1000");
      TypeInto(&dlg, ShkHechengWaveDlg::IDC_PEAK, parts == 2 ? "4000" : "8000");
      Click(&dlg, ShkHechengWaveDlg::IDC_ADD);
    }
    Click(&dlg, 1);
    QApplication::processEvents();
  }
  stop = true;
  feeder.join();
  // Taken before the stop: a block made while the channel stops is silent.
  const std::vector<uint8_t> bytes = device->Written();
  centre.StopCH1();
  const int64_t blocks = static_cast<int64_t>(bytes.size()) / 4 / block;
  ASSERT_GT(blocks, 10);
  for (int64_t b = 0; b < blocks; ++b) {
    int peak = 0;
    for (int64_t i = b * block; i < (b + 1) * block; ++i) {
      int16_t v;
      std::memcpy(&v, bytes.data() + i * 4, 2);
      peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    ASSERT_NEAR(peak, 8000, 2) << "block " << b;
  }
  EXPECT_TRUE(boxes.Texts().empty());
}
