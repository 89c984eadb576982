// The acquisition pane's USB entries from real device handshakes: two
// simulated devices on pseudo-terminals, one of them without the
// oscilloscope capability.

#include <gtest/gtest.h>

#include "AcquisitionRig.h"
#include "UsbDevSim.h"
#include "acquisition/UsbDevMng.h"
#include "scope/CSbqShKProperty.h"
#include "FakeUsbDevDetect.h"
#include "tests/platform/PtyPair.h"

namespace {

struct SimPort {
  explicit SimPort(devsim::Config c) : sim(std::move(c)) { started = pty.ok() && sim.Start(pty.master); }
  PtyPair pty;
  devsim::Simulator sim;
  bool started = false;
};

class DeviceHost : public TestScopeHost {
 public:
  UsbDevMng* UsbDevices() override { return mng; }
  std::vector<std::string> OscilloscopeDeviceNames() override { return CSbqPropertyCtrl::OscilloscopeDevices(mng); }
  UsbDevMng* mng = nullptr;
};

// Two simulated devices get ready: a default scope and a recorder whose flags value is 4. Only the
// scope's name should come back from the list, since the recorder does not have the oscilloscope
// capability.
TEST(CSbqPropertyCtrl, OnlyDevicesWithTheOscilloscopeCapabilityAreListed) {
  auto detect = std::make_unique<FakeUsbDevDetect>();
  FakeUsbDevDetect* d = detect.get();
  UsbDevMng mng(std::move(detect));
  mng.openSettleMs = 0;
  mng.deviceFrameGapMs = 25;
  mng.deviceWatchMs = 300;
  SimPort scope(devsim::Config{}), recorder([] {
    devsim::Config c;
    c.model = "QV-Rec";
    c.flags = 4;  // recorder only
    return c;
  }());
  ASSERT_TRUE(scope.started && recorder.started);
  d->Add(scope.pty.slave);
  d->Add(recorder.pty.slave);
  mng.OpenAllDevices();
  // Waits up to 8000 ms for both ports. A port that has no device yet counts as not ready, just
  // like a device that is not yet in UsbStateReady.
  ASSERT_TRUE(WaitFor(
      [&] {
        for (int port : {scope.pty.number, recorder.pty.number})
          if (UsbDev* dev = mng.FindByComNumber(port); !dev || dev->GetState() != UsbStateReady) return false;
        return true;
      },
      8000));
  const std::string scopeName = "QV-Scope(" + std::to_string(scope.pty.number) + ")";
  EXPECT_EQ(CSbqPropertyCtrl::OscilloscopeDevices(&mng), std::vector<std::string>{scopeName});

  DeviceHost host;
  host.mng = &mng;
  CSbqPropertyCtrl pane(&host);
  pane.Create("属性设置", nullptr, CSbqPropertyCtrl::kPaneId);
  pane.show();
  // The list is read after its popup has opened once. It should hold four entries, with the scope
  // at index 3.
  pane.SourceList()->showPopup();
  pane.SourceList()->hidePopup();
  ASSERT_EQ(pane.SourceList()->count(), 4);
  EXPECT_EQ(pane.SourceList()->itemText(3).toStdString(), scopeName);
  // The pane's removal notice reaches it through the manager.
  PaneDriver drive;
  drive.pane = &pane;
  drive.ChooseSource(QString::fromStdString(scopeName));
  EXPECT_EQ(host.usbSource, scopeName);
  // Removal is announced through the manager, not the pane. The pane then falls back to the sound
  // card entry and its property set.
  mng.NotifyRemoval(scopeName);
  EXPECT_EQ(pane.SourceList()->currentText(), "声卡");
  EXPECT_TRUE(dynamic_cast<CSbqShKProperty*>(pane.CurrentSet()));
}

}  // namespace
