// The generator centre without a sound card: calibration arithmetic and its
// settings, the display sink's channel routing.

#include <gtest/gtest.h>

#include <QDir>
#include <algorithm>
#include <QFile>
#include <QFileInfo>

#include "app/CRegKeyClass.h"
#include "app/SettingDefaults.h"
#include "generator/HsfMngCenter.h"

namespace {

// A settings store of this test's own, with its key made.
struct Settings {
  CRegKeyClass key{"Software\\qvtest\\Generator\\Settings"};
  Settings() {
    QDir().mkpath(QFileInfo(key.FileName()).absolutePath());
    QFile f(key.FileName());
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
  }
  uint32_t Dword(const char* name) const {
    uint32_t v = 0xDEAD;
    key.ReadDword(QString::fromLatin1(name), v);
    return v;
  }
};

}  // namespace

TEST(HsfMngCenterCalibration, RepeatedLoadAndApplyKeepsThePeakAndZeroIsRefused) {
  HsfMngCenter centre(nullptr, nullptr);  // table defaults: on, 32767 counts = 1000 mV
  ASSERT_TRUE(centre.IsCalibrationOn());
  for (int32_t mv : {9, 500}) {
    SCOPED_TRACE(mv);
    centre.ClearWaves(1);
    const int32_t id = centre.AddWave(1, wavekind::Sine, mv, 1000, 0, 0, 0.5);
    int32_t counts = 0;
    for (int cycle = 0; cycle < 100; ++cycle) {
      // What the settings grid does: read the wave back in mV, apply it again.
      ASSERT_EQ(centre.Synth(1).GetFirstWave(nullptr, &counts, nullptr, nullptr, nullptr, nullptr, nullptr), id);
      centre.ModifyWave(1, id, wavekind::Sine, centre.CountsToPeak(counts), 1000, 0, 0.5);
    }
    centre.Synth(1).GetFirstWave(nullptr, &counts, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(centre.CountsToPeak(counts), mv);
    EXPECT_EQ(counts, mv == 9 ? 295 : 16384);  // x 32767 / 1000, rounded
  }
  EXPECT_DOUBLE_EQ(centre.Output().DisplayValue(32767), 1000.0);  // mV
  EXPECT_FALSE(centre.SetCalibration(0, 1000));
  EXPECT_FALSE(centre.SetCalibration(32767, 0));
  EXPECT_FALSE(centre.SetCalibration(-5, 1000));
  EXPECT_EQ(centre.CalibrationSample(), 32767);
  EXPECT_EQ(centre.CalibrationReal(), 1000);
  // Off: peaks are counts, shown as counts.
  centre.EnableCalibration(false);
  EXPECT_EQ(centre.PeakToCounts(500), 500);
  EXPECT_DOUBLE_EQ(centre.Output().DisplayValue(32767), 32767.0);
}

TEST(HsfMngCenterCalibration, ValuesAndTheEnableFlagPersistWhenTheyChange) {
  Settings s;
  {
    HsfMngCenter centre(&s.key, nullptr);
    EXPECT_TRUE(centre.IsCalibrationOn());  // unreadable: the default 1
    EXPECT_EQ(s.Dword(setting::HsfCalibrationOn), 0xDEADu);  // only read at construction
    ASSERT_TRUE(centre.SetCalibration(16000, 1200));
    centre.EnableCalibration(false);
    EXPECT_FALSE(centre.SetCalibration(0, 5));  // refused: nothing written
  }
  EXPECT_EQ(s.Dword(setting::HsfCalibrationSample), 16000u);
  EXPECT_EQ(s.Dword(setting::HsfCalibrationReal), 1200u);
  EXPECT_EQ(s.Dword(setting::HsfCalibrationOn), 0u);
  HsfMngCenter again(&s.key, nullptr);
  EXPECT_FALSE(again.IsCalibrationOn());
  EXPECT_EQ(again.CalibrationSample(), 16000);
  EXPECT_EQ(again.CalibrationReal(), 1200);
  EXPECT_EQ(again.SampleRate(), 96000u);
}

TEST(HsfMngCenterSink, EachEntryGoesToItsChannelsTrackAndOtherChannelsToNone) {
  HsfMngCenter centre(nullptr, nullptr);
  lineattribute attr;
  const WaveTrackInfo info(sampletype::Float64, channelcode::First, 96000);
  ASSERT_TRUE(centre.Tracks().AddWaveTrack("CH1", 1, 4, &info, &attr, 0.0, 1e6));
  const double ch1[4] = {1, 2, 3, 4}, other[4] = {9, 9, 9, 9};
  WaveUpdateMsg msg;
  msg.AddInfo(1, 3, 4, sampletype::Float64, other, 0);
  msg.AddInfo(1, 1, 4, sampletype::Float64, ch1, 0);
  msg.AddInfo(1, 2, 4, sampletype::Float64, other, 0);  // CH2 has no track: skipped
  EXPECT_TRUE(HsfMngCenter::OnCreatWave(&centre, &msg));
  EXPECT_EQ(centre.Tracks().TrackNames(), std::vector<std::string>{"CH1"});
  plotpoints pts(4);
  pts.xmin = 0;
  pts.xmax = 1e6;
  ASSERT_TRUE(centre.Tracks().GetPlotPoints("CH1", &pts, nullptr));
  ASSERT_GT(pts.len, 0);
  EXPECT_EQ(*std::min_element(pts.mins.begin(), pts.mins.begin() + pts.len), 1.0);
  EXPECT_EQ(*std::max_element(pts.maxs.begin(), pts.maxs.begin() + pts.len), 4.0);
}
