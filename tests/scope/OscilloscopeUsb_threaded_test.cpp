// A USB oscilloscope device from a user's seat: the running application with
// a simulated device on a pseudo-terminal that the fake detector reports as
// plugged in. The device is chosen in the acquisition pane, both channels
// ticked, and the simulator's sines are read back from the waveform view;
// then the device is pulled out mid-run and plugged in again.

#include <gtest/gtest.h>

#include <memory>

#include "AcquisitionRig.h"
#include "FakeUsbDevDetect.h"
#include "ScopeFixture.h"
#include "TestEnv.h"
#include "UsbDevSimData.h"
#include "plot/AdvDsoPlot.h"
#include "scope/CSbqBoxingView.h"
#include "scope/CSbqShKProperty.h"
#include "scope/CSbqUsbProperty.h"
#include "tests/platform/PtyPair.h"

namespace {

using K = SbqUsbSet;

// A device: a simulator with its data half on a new pseudo-terminal.
struct PluggedDevice {
  static devsim::Config Config() {
    devsim::Config c;
    c.scope.rates = {10000, 100000, 1000000};
    c.scope.depth = 4;  // 4096 samples
    return c;
  }
  // Sines of these frequencies and peaks (in steps of 31.25 mV).
  static devsim::DataConfig Waves(double f1, double peak1, double f2, double peak2) {
    devsim::DataConfig d;
    d.wave[0] = {f1, peak1};
    d.wave[1] = {f2, peak2};
    d.scopeGain[0] = d.scopeGain[1] = 3125;  // 1/32
    d.scopeOffset[0] = d.scopeOffset[1] = 0;
    return d;
  }
  explicit PluggedDevice(const devsim::DataConfig& waves) : sim(Config()), data(sim, pty.master, Config(), waves) {
    started = pty.ok() && sim.Start(pty.master);
  }
  ~PluggedDevice() { Pull(); }
  // The far end goes, as when the cable is pulled.
  void Pull() {
    data.Halt();
    pty.CloseMaster();
  }
  std::string Name() const { return "QV-Scope(" + std::to_string(pty.number) + ")"; }

  PtyPair pty;
  devsim::Simulator sim;
  devsim::DataDevice data;
  bool started = false;
};

class OscilloscopeUsb : public ScopeTest {
 protected:
  InstrumentParts Parts() override {
    InstrumentParts p = FullScopeParts();
    p.usbDetect = [this] {
      auto d = std::make_unique<FakeUsbDevDetect>();
      d->Add(device->pty.slave);  // present at start-up: the application opens it
      detect = d.get();
      return std::unique_ptr<UsbDevDetect>(std::move(d));
    };
    return p;
  }
  void SetUp() override {
    device = std::make_unique<PluggedDevice>(PluggedDevice::Waves(500, 100, 250, 64));
    ASSERT_TRUE(device->started);
    ScopeTest::SetUp();
    ASSERT_TRUE(detect);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Frame()));
    drive.pane = dynamic_cast<CSbqPropertyCtrl*>(Frame()->AcquisitionPane());
    ASSERT_TRUE(drive.pane);
    ShowPaneTab(QStringLiteral("属性设置"));
    ASSERT_TRUE(WaveformView());
    plot = WaveformView()->GetDsoPlot();
  }
  void TearDown() override {
    ScopeTest::TearDown();
    device.reset();
  }
  bool Ready(const std::string& name) {
    return PumpUntil(
        [&] {
          UsbDev* dev = app->m_usbDevMng.FindDevice(name);
          return dev && dev->GetState() == UsbStateReady;
        },
        8000);
  }
  // Chooses the device, ticks both channels and reads the sines back: the
  // read-outs, then the traces (blocks of 4096 samples at the rate the
  // device was told) over the whole time axis at their heights.
  void RunBothChannels(const std::string& ch1, const std::string& f1, int32_t peak1, const std::string& ch2,
                       const std::string& f2, int32_t peak2) {
    drive.ChooseSource(QString::fromStdString(device->Name()));
    ASSERT_TRUE(drive.Current<CSbqUsbProperty>());
    drive.ClickCheck(K::kCh1);
    drive.ClickCheck(K::kCh2);
    ASSERT_TRUE(Frame()->m_pUsbWave && Frame()->m_pUsbWave->IsCh1On() && Frame()->m_pUsbWave->IsCh2On());
    // The rate walk settles at 100 kHz, the lowest rate of the table with
    // rate / 100 >= f.
    ASSERT_TRUE(PumpUntil([&] { return device->data.Rate() == 100000 && device->data.DataFrames() > 3; }, 15000))
        << device->data.Rate();
    EXPECT_TRUE(WaitForReadouts(plot, ch1, f1, ch2, f2)) << Readouts(plot);
    EXPECT_EQ(Frame()->m_pUsbWave->GetSampleRate(), 100000);
    WaveMng& tracks = WaveformView()->GetWaveMng();
    for (const char* name : {"CH1", "CH2"}) {
      EXPECT_EQ(tracks.GetTrackParam(name), 100000) << name;
      EXPECT_EQ(tracks.GetTrackLength(name), 4096) << name;
    }
    Pump(300);
    // (the time axis, in ns, keeps the span of the first block, taken at
    // the highest rate, so 40.96 ms of signal cover it)
    double x0 = 0, x1 = 0;
    plot->GetXRange(&x0, &x1);
    EXPECT_LE(x1 - x0, 40.96e6);
    const TraceExtent cyan = ExtentOf(plot, kCyan), red = ExtentOf(plot, kRed);
    ASSERT_GT(cyan.pixels, 200);
    ASSERT_GT(red.pixels, 200);
    EXPECT_GT(cyan.right, 0.98);
    EXPECT_GT(red.right, 0.98);
    EXPECT_NEAR(cyan.above, peak1 / (plot->LeftAxis().maximum - plot->LeftAxis().minimum), 0.03);
    EXPECT_NEAR(red.above, peak2 / (plot->RightAxis().maximum - plot->RightAxis().minimum), 0.03);
  }

  std::unique_ptr<PluggedDevice> device;
  FakeUsbDevDetect* detect = nullptr;
  PaneDriver drive;
  AdvDsoPlot* plot = nullptr;
};

TEST_F(OscilloscopeUsb, TheDevicesSinesThenAnUnplugMidRunThenPluggedInAgain) {
  ASSERT_TRUE(Ready(device->Name()));
  drive.pane->SourceList()->showPopup();
  drive.pane->SourceList()->hidePopup();
  ASSERT_EQ(drive.pane->SourceList()->count(), 4);
  EXPECT_EQ(drive.pane->SourceList()->itemText(3).toStdString(), device->Name());
  RunBothChannels("CH1: 最大值 3125 mV  最小值 -3125 mV 峰峰值 6250 mV", "频率 500 Hz", 3125,
                  "CH2: 最大值 2000 mV  最小值 -2000 mV 峰峰值 4000 mV", "频率 250 Hz", 2000);
  Frame()->grab().save(QString::fromStdString(testenv::binaryDir() + "/oscilloscope-usb.png"));

  // Pulled out mid-run: the simulator's end closes and the detector reports it.
  const std::string slave = device->pty.slave;
  device->Pull();
  detect->Unplug(slave);
  ASSERT_TRUE(PumpUntil([&] { return drive.pane->SourceList()->currentText() == "声卡"; }, 5000));
  EXPECT_TRUE(drive.Current<CSbqShKProperty>());
  EXPECT_EQ(Frame()->m_pUsbWave, nullptr);
  EXPECT_EQ(app->m_usbDevMng.DeviceCount(), 0u);
  EXPECT_FALSE(Frame()->m_viewsMng.IsCh1On());
  EXPECT_FALSE(Frame()->m_viewsMng.IsCh2On());
  EXPECT_TRUE(SubscriptionsOf(Frame()->m_calCenterMng, WaveformView()).empty());
  drive.pane->SourceList()->showPopup();
  drive.pane->SourceList()->hidePopup();
  EXPECT_EQ(drive.pane->SourceList()->itemText(3), "USB模块");

  // Plugged in again (a new port), and a new run.
  device = std::make_unique<PluggedDevice>(PluggedDevice::Waves(375, 80, 750, 48));
  ASSERT_TRUE(device->started);
  detect->Plug(device->pty.slave);
  ASSERT_TRUE(Ready(device->Name()));
  RunBothChannels("CH1: 最大值 2500 mV  最小值 -2500 mV 峰峰值 5000 mV", "频率 375 Hz", 2500,
                  "CH2: 最大值 1500 mV  最小值 -1500 mV 峰峰值 3000 mV", "频率 750 Hz", 1500);
  EXPECT_TRUE(boxes.Texts().empty());
}

}  // namespace
