// Recording from the recorder USB source of a simulated device: the file
// carries the rate the device runs at and its samples exactly; a device
// pulled mid-recording leaves the file with everything that arrived.

#include <gtest/gtest.h>

#include "RecorderUsbRig.h"
#include "RecorderRig.h"

namespace {

void ExpectDeviceSamples(const SourceRig& s, const rectest::SoxFile& f) {
  ASSERT_TRUE(f.ok);
  ASSERT_EQ(f.channels, 2);
  ASSERT_GT(f.Frames(), 0);
  for (int64_t i = 0; i < f.Frames(); ++i)
    for (int ch = 0; ch < 2; ++ch)
      ASSERT_EQ(f.samples[2 * i + ch], static_cast<int16_t>(ExpectedRecorderMv(s.waves, ch, i, 20000, false)))
          << "frame " << i << " channel " << ch;
}

}  // namespace

TEST(JlyMngCenterUsb, RecordsTheDeviceSamplesAtItsRateAndKeepsThemWhenItIsPulled) {
  for (bool pull : {false, true}) {
    SCOPED_TRACE(pull ? "pulled" : "stopped");
    SourceRig s(RecorderDevice(), devsim::DataConfig());
    ASSERT_TRUE(s.Ready());
    RecorderRig r(1000);
    r.centre.SelectUsbDevice(s.dev.get());
    ASSERT_TRUE(r.centre.m_pUsbWave);
    r.centre.m_pUsbWave->SetStatusWait(5);
    r.centre.m_source = RecorderSource::Usb;
    ASSERT_TRUE(r.Start(true, true));
    ASSERT_TRUE(RecorderRig::WaitFor([&] { return r.TrackFrames("CH1", 20000) >= 100000; }, 30000));
    if (pull) {
      s.data.Halt();
      s.pty.CloseMaster();
    }
    r.centre.StopRecord();
    const rectest::SoxFile f = rectest::ReadWithSox(r.centre.m_recordMng.GetPath());
    EXPECT_EQ(f.rate, 20000);
    ExpectDeviceSamples(s, f);
    EXPECT_EQ(f.Frames(), r.TrackFrames("CH2", 20000));
    EXPECT_FALSE(r.centre.IsRecording());
    r.centre.SelectUsbDevice(std::string());
    EXPECT_FALSE(r.centre.m_pUsbWave);
  }
}
