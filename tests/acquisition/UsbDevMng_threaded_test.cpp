// The device manager with a fake detector and a simulated device behind each
// pseudo-terminal: start-up enumeration, arrivals, removals with their
// notices, failed handshakes closed on the UI thread, duplicates.

#include "acquisition/UsbDevMng.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "FakeUsbDevDetect.h"
#include "UsbDevHarness.h"
#include "platform/MessageBox.h"

namespace {

// One simulated device on its own pseudo-terminal.
struct SimPort {
  // started is true only when the pseudo-terminal opened and the simulator runs on its master
  // side; the tests give the slave node to the detector.
  explicit SimPort(devsim::Config c = {}) : sim(std::move(c)) { started = pty.ok() && sim.Start(pty.master); }
  PtyPair pty;
  devsim::Simulator sim;
  bool started = false;
};

struct Fixture {
  Fixture() {
    auto d = std::make_unique<FakeUsbDevDetect>();
    // The raw pointer stays usable for as long as mng owns the detector.
    detect = d.get();
    mng = std::make_unique<UsbDevMng>(std::move(d));
    // The timings are set before any device is opened: no settle delay, and short gap and watch
    // times so that refusals finish fast.
    mng->openSettleMs = 0;
    mng->deviceFrameGapMs = kTestFrameGapMs;
    mng->deviceWatchMs = kTestWatchMs;
  }
  // Polls for up to 8000 ms until exactly n devices are listed and every port in ports holds a
  // Ready device.
  bool AllReady(size_t n) {
    return WaitFor(
        [&] {
          if (mng->DeviceCount() != n) return false;
          for (int p : ports)
            if (UsbDev* d = mng->FindByComNumber(p); !d || d->GetState() != UsbStateReady) return false;
          return true;
        },
        8000);
  }
  RecordingMessageBoxHandler boxes;
  FakeUsbDevDetect* detect;
  std::unique_ptr<UsbDevMng> mng;
  std::vector<int> ports;
};

struct RemovalLog {
  struct Call {
    int who;
    std::string name;
    bool stillListed;
    bool open;
  };
  UsbDevMng* mng = nullptr;
  std::vector<Call> calls;
};
struct Pane {
  int who;
  RemovalLog* log;
  // Records, at the moment of the notice, whether the manager still lists the named device and
  // whether that device is still open.
  static void OnRemoved(void* user, const std::string& name) {
    auto* p = static_cast<Pane*>(user);
    UsbDev* d = p->log->mng->FindDevice(name);
    p->log->calls.push_back({p->who, name, d != nullptr, d && d->IsOpen()});
  }
};

}  // namespace

TEST(UsbDevMng, StartUpOpensThePresentFamilyDevicesAndNamesThem) {
  Fixture f;
  SimPort full, small(SimConfig([](devsim::Config& c) { c.small = true; })), stranger;
  ASSERT_TRUE(full.started && small.started && stranger.started);
  f.detect->Add(full.pty.slave);
  // The foreign ids keep this port from being opened, so its simulator sees no hello.
  f.detect->Add(stranger.pty.slave, "1a86", "7523");  // another vendor's adapter
  f.detect->Add(small.pty.slave, "0483", "5740");
  f.ports = {full.pty.number, small.pty.number};
  EXPECT_FALSE(f.mng->OpenAllDevicesCalled());
  f.mng->OpenAllDevices();
  EXPECT_TRUE(f.mng->OpenAllDevicesCalled());
  EXPECT_EQ(f.mng->DeviceCount(), 2u);  // listed from the moment the link opened
  ASSERT_TRUE(f.AllReady(2));
  std::vector<std::string> names;
  EXPECT_EQ(f.mng->GetDeviceNames(&names), 2);
  // The display name is the model followed by the port number in parentheses.
  const std::string fullName = "QV-Scope(" + std::to_string(full.pty.number) + ")";
  const std::string smallName = "Ovi-0.1(" + std::to_string(small.pty.number) + ")";
  EXPECT_EQ(names, (std::vector<std::string>{fullName, smallName}));
  EXPECT_EQ(f.mng->FindDevice(smallName), f.mng->FindByComNumber(small.pty.number));
  // The model alone is not a name: lookup needs the port suffix too.
  EXPECT_EQ(f.mng->FindDevice("Ovi-0.1"), nullptr);  // the whole name
  EXPECT_EQ(stranger.sim.Hellos(), 0);
  EXPECT_TRUE(f.boxes.Texts().empty());
  // A second enumeration (or an arrival of a listed port) opens nothing more.
  f.mng->OpenAllDevices();
  UsbDevBroadcast again = Notice(full.pty.slave);
  f.mng->OnDeviceChange(devchange::kArrival, &again);
  EXPECT_EQ(f.mng->DeviceCount(), 2u);
  // A single hello means that neither the repeated enumeration nor the arrival started a second
  // handshake.
  EXPECT_EQ(full.sim.Hellos(), 1);
}

// Twelve ports with no simulator behind them: opening still succeeds, and the first ten in the
// detector's list are opened while the last two are not.
TEST(UsbDevMng, AtMostTenDevicesAreOpenedAtStartUp) {
  Fixture f;
  std::vector<std::unique_ptr<PtyPair>> ptys;
  for (int i = 0; i < 12; ++i) {
    ptys.push_back(std::make_unique<PtyPair>());
    ASSERT_TRUE(ptys.back()->ok());
    f.detect->Add(ptys.back()->slave);
  }
  f.mng->OpenAllDevices();
  ASSERT_EQ(f.mng->DeviceCount(), 10u);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(f.mng->FindByComNumber(ptys[i]->number) != nullptr, i < 10) << i;
}

TEST(UsbDevMng, EnumerationAndOpenFailuresAreReported) {
  Fixture f;
  // failList makes the device listing fail, which is reported in one box starting with the
  // udev_enumerate prefix.
  f.detect->failList = true;
  f.mng->OpenAllDevices();
  EXPECT_EQ(f.mng->DeviceCount(), 0u);
  ASSERT_EQ(f.boxes.Texts().size(), 1u);
  EXPECT_EQ(f.boxes.Texts()[0].rfind("udev_enumerate: ", 0), 0u);
  int ports[10], count = 10;
  EXPECT_EQ(f.detect->EnumeratePorts(ports, &count), -1);

  f.boxes.Clear();
  f.detect->failList = false;
  PtyPair good;
  // The missing node fails to open and is reported once; the good node listed after it is still
  // opened.
  f.detect->Add("/dev/quivarel-no-such-tty");
  f.detect->Add(good.slave);
  f.mng->OpenAllDevices();
  EXPECT_EQ(f.boxes.Texts(), std::vector<std::string>{"打开设备失败！"});
  EXPECT_EQ(f.mng->DeviceCount(), 1u);  // the next one is still opened
  EXPECT_NE(f.mng->FindByComNumber(good.number), nullptr);
}

TEST(UsbDevMng, ArrivalOpensOnlyPresentFamilyDevices) {
  Fixture f;
  SimPort dev, stranger;
  f.detect->Add(stranger.pty.slave, "0483", "5741");
  UsbDevBroadcast other = Notice(stranger.pty.slave, "0483", "5741");
  // Four notices that open nothing: a foreign product id, a node the detector does not list yet, a
  // device type of 3 for a node that is listed by then, and an event code other than arrival.
  f.mng->OnDeviceChange(devchange::kArrival, &other);
  UsbDevBroadcast absent = Notice(dev.pty.slave);  // not among the present devices yet
  f.mng->OnDeviceChange(devchange::kArrival, &absent);
  UsbDevBroadcast wrongType = Notice(dev.pty.slave);
  wrongType.deviceType = 3;
  f.detect->Add(dev.pty.slave, "0483", "5740");
  f.mng->OnDeviceChange(devchange::kArrival, &wrongType);
  f.mng->OnDeviceChange(0x0007, &absent);
  EXPECT_EQ(f.mng->DeviceCount(), 0u);
  EXPECT_EQ(f.detect->GetComNumberFromName(other, devchange::kArrival), -1);

  UsbDevBroadcast arrival = Notice(dev.pty.slave, "0483", "5740");
  EXPECT_EQ(f.mng->OnDeviceChange(devchange::kArrival, &arrival), 0);
  // A second arrival for the same port also returns 0 but opens nothing, as the single hello
  // shows.
  EXPECT_EQ(f.mng->OnDeviceChange(devchange::kArrival, &arrival), 0);  // duplicate
  f.ports = {dev.pty.number};
  ASSERT_TRUE(f.AllReady(1));
  EXPECT_EQ(dev.sim.Hellos(), 1);
  EXPECT_TRUE(f.boxes.Texts().empty());
}

TEST(UsbDevMng, RemovalTellsThePanesFirstThenClosesTheDevice) {
  Fixture f;
  RemovalLog log;
  log.mng = f.mng.get();
  // Panes 2 and 22 register under the same key 2; the second registration takes over the first
  // entry, so one removal calls 22 and then 4, in the order the entries were made.
  Pane scope{2, &log}, recorder{4, &log}, scopeAgain{22, &log};
  f.mng->AddRemoveNotice(2, &scope, &Pane::OnRemoved);
  f.mng->AddRemoveNotice(4, &recorder, &Pane::OnRemoved);
  f.mng->AddRemoveNotice(2, &scopeAgain, &Pane::OnRemoved);  // replaces only the first entry

  SimPort dev;
  f.detect->Add(dev.pty.slave);
  f.ports = {dev.pty.number};
  f.mng->OpenAllDevices();
  ASSERT_TRUE(f.AllReady(1));
  const std::string name = f.mng->FindByComNumber(dev.pty.number)->GetDisplayName();

  PtyPair never;  // a port that was never opened
  UsbDevBroadcast unknown = Notice(never.slave);
  // A removal for a port the manager never opened reaches no pane.
  f.mng->OnDeviceChange(devchange::kRemoveComplete, &unknown);
  EXPECT_TRUE(log.calls.empty());

  f.detect->Remove(dev.pty.slave);
  UsbDevBroadcast removal = Notice(dev.pty.slave, "", "");  // a removal may no longer tell its ids
  f.mng->OnDeviceChange(devchange::kRemoveComplete, &removal);
  ASSERT_EQ(log.calls.size(), 2u);
  EXPECT_EQ(log.calls[0].who, 22);
  EXPECT_EQ(log.calls[1].who, 4);
  for (const auto& c : log.calls) {
    EXPECT_EQ(c.name, name);
    // Both panes ran while the device was still listed and open; it is closed only after them.
    EXPECT_TRUE(c.stillListed);
    EXPECT_TRUE(c.open);
  }
  EXPECT_EQ(f.mng->DeviceCount(), 0u);
  EXPECT_EQ(f.mng->FindDevice(name), nullptr);

  // A withdrawn pane hears nothing more.
  f.mng->RemoveRemoveNotice(2);
  log.calls.clear();
  // NotifyRemoval calls the remaining entries whatever the name, here one that names no device.
  f.mng->NotifyRemoval("x");
  ASSERT_EQ(log.calls.size(), 1u);
  EXPECT_EQ(log.calls[0].who, 4);
}

TEST(UsbDevMng, FailedHandshakesAreClosedOnTheUiThreadWithoutABox) {
  Fixture f;
  std::atomic<int> wakes{0};
  std::atomic<bool> wokeOnUiThread{false};
  const auto ui = std::this_thread::get_id();
  // The wake hook counts its calls and notes whether any of them came from this test thread.
  f.mng->SetPendingCloseWake([&] {
    ++wakes;
    if (std::this_thread::get_id() == ui) wokeOnUiThread = true;
  });
  SimPort wrong(SimConfig([](devsim::Config& c) { c.echo = devsim::Echo::Wrong; })), silent(SimConfig([](devsim::Config& c) { c.silence = devsim::Silence::Hello; }));
  SimPort good;
  for (SimPort* p : {&wrong, &silent, &good}) f.detect->Add(p->pty.slave);
  // Taken before any device starts its threads.
  const int threadsBefore = BaselineThreadCount();
  f.mng->OpenAllDevices();
  ASSERT_EQ(f.mng->DeviceCount(), 3u);
  // The wrong-echo and silent devices each queue one close; the good one queues none.
  ASSERT_TRUE(WaitFor([&] { return f.mng->PendingCloseCount() == 2; }, 8000));
  EXPECT_EQ(wakes, 2);
  EXPECT_FALSE(wokeOnUiThread);          // told from the device's own threads
  EXPECT_EQ(f.mng->DeviceCount(), 3u);   // nothing closed there
  f.mng->ClosePendingDevices();
  EXPECT_EQ(f.mng->DeviceCount(), 1u);
  EXPECT_NE(f.mng->FindByComNumber(good.pty.number), nullptr);
  // The wrong-echo device got exactly kFailureLimit hellos before it was given up.
  EXPECT_EQ(wrong.sim.Hellos(), UsbDev::kFailureLimit);
  EXPECT_TRUE(f.boxes.Texts().empty());
  f.mng.reset();
  // Destroying the manager brings the thread count back to the baseline.
  EXPECT_TRUE(WaitFor([&] { return ThreadCount() <= threadsBefore; }, 2000));
}

TEST(UsbDevMng, RemovalDuringTheHandshakeAndARacingDeferredClose) {
  Fixture f;
  RemovalLog log;
  log.mng = f.mng.get();
  Pane pane{2, &log};
  f.mng->AddRemoveNotice(2, &pane, &Pane::OnRemoved);
  // Stuck before its identity: removed mid-handshake.
  SimPort stuck(SimConfig([](devsim::Config& c) { c.silence = devsim::Silence::Challenge; }));
  // Fails for good, and is removed before the UI closes it.
  SimPort failing(SimConfig([](devsim::Config& c) { c.echo = devsim::Echo::Wrong; }));
  f.detect->Add(stuck.pty.slave);
  f.detect->Add(failing.pty.slave);
  f.mng->OpenAllDevices();
  // Waits until the stuck device has had its first hello, so that the removal falls inside the
  // handshake.
  ASSERT_TRUE(WaitFor([&] { return stuck.sim.Hellos() >= 1; }));
  UsbDevBroadcast r1 = Notice(stuck.pty.slave);
  f.mng->OnDeviceChange(devchange::kRemoveComplete, &r1);
  ASSERT_EQ(log.calls.size(), 1u);
  // With no identity yet, the name passed to the pane is only the port in parentheses.
  EXPECT_EQ(log.calls[0].name, "(" + std::to_string(stuck.pty.number) + ")");  // no model yet

  ASSERT_TRUE(WaitFor([&] { return f.mng->PendingCloseCount() == 1; }, 8000));
  UsbDevBroadcast r2 = Notice(failing.pty.slave);
  // Removing the failed device while its close is queued drops it from the list at once.
  f.mng->OnDeviceChange(devchange::kRemoveComplete, &r2);
  EXPECT_EQ(f.mng->DeviceCount(), 0u);
  // The device comes back on the same port before the queued close runs:
  // the queued close must not touch the new device.
  UsbDevBroadcast back = Notice(failing.pty.slave);
  // The detector still lists the node, so the arrival opens a new device on the same port.
  f.mng->OnDeviceChange(devchange::kArrival, &back);
  ASSERT_EQ(f.mng->DeviceCount(), 1u);
  f.mng->ClosePendingDevices();
  EXPECT_EQ(f.mng->DeviceCount(), 1u);
}
