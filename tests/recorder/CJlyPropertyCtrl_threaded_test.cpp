// The recorder's settings pane driven as a user would: channel rows, the
// record button, rates and buffer length, source switches refused while
// recording, the device list, and USB devices pulled during a recording
// from them or from the sound card.

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

#include "FakeUsbDevDetect.h"
#include "GridDriver.h"
#include "RecorderUsbRig.h"
#include "RecorderRig.h"
#include "acquisition/UsbDevMng.h"
#include "app/CCheckBoxProp.h"
#include "app/CFilePropertyToolBar.h"
#include "framework/DesktopAlert.h"
#include "recorder/CJlyAbstProperty.h"
#include "recorder/CJlyPropertyCtrl.h"

namespace {

// A simulated device on its own pseudo-terminal, for the device manager to
// find and open.
struct PluggedDevice {
  explicit PluggedDevice(devsim::Config c = RecorderDevice()) : sim(c), data(sim, pty.master, c, devsim::DataConfig()) {
    // True only when the pseudo-terminal opened and the simulator started on its master; each test
    // asserts it before handing the device to the rig.
    started = pty.ok() && sim.Start(pty.master);
  }
  // The far end is also closed when the device leaves scope, so a test that never unplugs still
  // stops the simulated data.
  ~PluggedDevice() { Pull(); }
  // The far end goes, as when the cable is pulled.
  void Pull() {
    // The data source stops before the master it writes to is closed.
    data.Halt();
    pty.CloseMaster();
  }
  // Declared before sim and data because their initialisers read pty.master, and members are built
  // in declaration order; moving it below them would hand them an unbuilt pty.
  PtyPair pty;
  devsim::Simulator sim;
  devsim::DataDevice data;
  bool started = false;
};

// A settings pane shown over the rig's centre, with a device manager whose detector is the fake
// one, so tests decide which pseudo-terminals count as plugged devices.
struct PaneRig : RecorderRig {
  UsbDevMng devices{std::make_unique<FakeUsbDevDetect>()};
  CJlyPropertyCtrl* ctrl = nullptr;
  explicit PaneRig(uint32_t blockFrames = 1000) : RecorderRig(blockFrames) {
    // Timings come from test constants, so opening, framing and watching take test-sized times.
    devices.openSettleMs = 0;
    devices.deviceFrameGapMs = kTestDataFrameGapMs;
    devices.deviceWatchMs = kTestWatchMs;
    ctrl = new CJlyPropertyCtrl(nullptr, &centre, &devices);
    ctrl->Create("属性设置", nullptr, 4);
    ctrl->resize(320, 460);
    ctrl->show();
    (void)QTest::qWaitForWindowExposed(ctrl);
  }
  // The recording is ended and the USB device deselected while the devices member still lives;
  // that member is destroyed only after this body, once ctrl is deleted.
  ~PaneRig() {
    centre.EndForShutdown();
    centre.SelectUsbDevice(static_cast<UsbDev*>(nullptr));  // before the devices go
    delete ctrl;
  }
  // The devices present at start-up, opened by the manager and ready.
  bool Open(const std::vector<PluggedDevice*>& plugged) {
    // The cast holds because the manager was built with a FakeUsbDevDetect.
    auto& detect = static_cast<FakeUsbDevDetect&>(devices.Detect());
    for (PluggedDevice* d : plugged) detect.Add(d->pty.slave);
    devices.OpenAllDevices();
    // True once every plugged device is found by its port number and is ready; a missing device
    // keeps it false. An empty list passes at once.
    return WaitFor([&] {
      for (PluggedDevice* d : plugged)
        if (UsbDev* dev = devices.FindByComNumber(d->pty.number); !dev || dev->GetState() != UsbStateReady) return false;
      return true;
    });
  }
  // The device unplugged: the detector's removal notice reaches the manager.
  void Unplug(PluggedDevice& d) {
    // The line goes dead before the removal notice, in the same order as a real unplug.
    d.Pull();
    auto& detect = static_cast<FakeUsbDevDetect&>(devices.Detect());
    detect.Remove(d.pty.slave);
    UsbDevBroadcast removal = Notice(d.pty.slave, "", "");
    devices.OnDeviceChange(devchange::kRemoveComplete, &removal);
  }
  void Choose(const std::string& source) { griddriver::ChooseInList(ctrl->SourceList(), QString::fromStdString(source)); }
  // Null when the current set is not a CJlyAbstProperty.
  CJlyAbstProperty* Set() const { return dynamic_cast<CJlyAbstProperty*>(ctrl->CurrentSet()); }
  CCheckBoxProp* ChannelRow(int i) const {
    // Channel rows are the sub-items of the first group, in channel order.
    return static_cast<CCheckBoxProp*>(Set()->Grid()->GetProperty(0)->GetSubItem(i));
  }
  void Tick(int i) {
    // Clicks the centre of the row's check box, which has a place only after the grid has been
    // painted.
    QTest::mouseClick(Set()->Grid()->viewport(), Qt::LeftButton, {}, ChannelRow(i)->CheckRect().center());
  }
  QAction* RecordButton() const { return ctrl->ToolBar()->FindButton(CJlyPropertyCtrl::ID_RECORD); }
  void ClickRecord() {
    // The first update makes the button's enabled state current before the click; the second shows
    // the click's result in its checked state.
    ctrl->ToolBar()->OnUpdateCmdUI();
    QTest::mouseClick(ctrl->ToolBar()->widgetForAction(RecordButton()), Qt::LeftButton);
    ctrl->ToolBar()->OnUpdateCmdUI();
  }
};

// True only if every row of every group has the given state; a grid without rows gives true.
bool AllRowsEnabled(PropertyGridCtrl* grid, bool enabled) {
  for (int g = 0; g < grid->GetPropertyCount(); ++g)
    for (int i = 0; i < grid->GetProperty(g)->GetSubItemsCount(); ++i)
      if (grid->GetProperty(g)->GetSubItem(i)->IsEnabled() != enabled) return false;
  return true;
}

}  // namespace

TEST(CJlyPropertyCtrl, TheRecordButtonFollowsTheChannelsAndTheRecording) {
  PaneRig r;
  ASSERT_TRUE(r.Set());
  // Without this update the button would still show the state from before any channel changed.
  r.ctrl->ToolBar()->OnUpdateCmdUI();
  EXPECT_FALSE(r.RecordButton()->isEnabled()) << "no channel chosen";
  r.Tick(0);
  EXPECT_TRUE(r.centre.m_bCh1);
  r.Tick(1);
  EXPECT_TRUE(r.centre.m_bCh2);
  r.ctrl->ToolBar()->OnUpdateCmdUI();
  EXPECT_TRUE(r.RecordButton()->isEnabled());

  r.ClickRecord();
  ASSERT_TRUE(r.centre.IsRecording());
  EXPECT_TRUE(r.RecordButton()->isChecked());
  EXPECT_TRUE(AllRowsEnabled(r.Set()->Grid(), false)) << "rows greyed while recording";
  // The row is greyed, so the click leaves channel 1 on rather than turning it off.
  r.Tick(0);  // a greyed row does not change
  EXPECT_TRUE(r.centre.m_bCh1);
  // The source cannot change while recording.
  EXPECT_FALSE(r.ctrl->CurrentSet()->CanClose());
  EXPECT_EQ(r.boxes.Texts(), std::vector<std::string>{"请先关闭声卡记录仪！"});

  ASSERT_TRUE(r.Feed(0, 1500));
  r.ClickRecord();
  EXPECT_FALSE(r.centre.IsRecording());
  EXPECT_FALSE(r.RecordButton()->isChecked());
  EXPECT_TRUE(AllRowsEnabled(r.Set()->Grid(), true));
  ExpectSignalFile(rectest::ReadWithSox(r.centre.m_recordMng.GetPath()), 2, 0, 1500);

  // A start that fails says so and leaves the rows usable.
  r.boxes.Clear();
  // Every format check now fails with -16, so the next start gives both the format message and the
  // start-failure message.
  r.fake.check = [](const std::string&, AudioDirection, const AudioFormat&) { return -16; };
  r.ClickRecord();
  EXPECT_FALSE(r.centre.IsRecording());
  EXPECT_EQ(r.boxes.Texts(), (std::vector<std::string>{"格式不支持！", "启动记录失败！"}));
  EXPECT_TRUE(AllRowsEnabled(r.Set()->Grid(), true));
}

TEST(CJlyPropertyCtrl, RateAndBufferRowsSetTheSoundCardForTheNextRecording) {
  PaneRig r;
  auto* set = dynamic_cast<CJlyShKProperty*>(r.ctrl->CurrentSet());
  ASSERT_TRUE(set);
  PropertyGridCtrl* grid = set->Grid();
  EXPECT_EQ(set->RateRow()->GetValue().toString(), "48000");
  // The rate row offers 15 choices.
  EXPECT_EQ(set->RateRow()->GetOptionCount(), 15);
  QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, set->RateRow()->GetButtonRect().center());
  QComboBox* combo = grid->InPlaceCombo();
  ASSERT_TRUE(combo);
  const int target = combo->findText("22.05K");
  ASSERT_GE(target, 0);
  // Walks down from the current entry, treated as 0 when there is none, to the target: from entry
  // 3 to entry 7 takes four Down presses.
  for (int i = std::max(0, combo->currentIndex()); i < target; ++i) QTest::keyClick(combo->view(), Qt::Key_Down);
  QTest::keyClick(combo->view(), Qt::Key_Return);
  EXPECT_EQ(r.centre.m_waveIn.m_sampleRate, 22050u);

  auto type = [&](const QString& text) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, set->BufferRow()->GetValueRect().center());
    ASSERT_TRUE(grid->InPlaceEdit());
    grid->InPlaceEdit()->selectAll();
    QTest::keyClicks(grid->InPlaceEdit(), text);
    QTest::keyClick(grid->InPlaceEdit(), Qt::Key_Return);
  };
  type("40000");
  // 40000 is refused and the earlier 4000 bytes stay.
  EXPECT_EQ(r.centre.m_waveIn.m_bufferBytes, 4000u) << "refused by the row";
  // Ends the in-place edit before type() opens the editor again.
  grid->EndEditItem(false);
  type("88200");
  EXPECT_EQ(r.centre.m_waveIn.m_bufferBytes, 88200u);

  // The next recording runs at the new rate in blocks of the new length.
  r.centre.m_bCh1 = true;
  ASSERT_TRUE(r.centre.StartRecord(recordflags::WriteFile));
  EXPECT_EQ(r.fake.LastDevice()->format().samplesPerSec, 22050u);
  // The block length in frames is the buffer length over 4: 88200 / 4 = 22050 frames, which is
  // half a second at 22050 Hz.
  EXPECT_EQ(r.fake.LastDevice()->blockFrames(), 88200 / 4);
  r.centre.StopRecord();
  EXPECT_EQ(rectest::ReadWithSox(r.centre.m_recordMng.GetPath()).rate, 22050);
}

TEST(CJlyPropertyCtrl, NoUsbDeviceShowsTheAlertAndKeepsTheSoundCard) {
  PaneRig r;
  CAbstProperty* before = r.ctrl->CurrentSet();
  r.ctrl->OnSourceDropDown();
  QComboBox* list = r.ctrl->SourceList();
  // Only the sound card and the USB entry are listed.
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->itemText(1), "USB模块");
  list->setCurrentIndex(1);
  r.ctrl->OnSourceSelect();
  // Exactly one alert is open; it is closed at once so that it does not carry into other tests.
  ASSERT_EQ(CDesktopAlertWnd::OpenAlerts().size(), 1);
  EXPECT_EQ(CDesktopAlertWnd::OpenAlerts()[0]->Text(), "我们将在发布正式版时推出我们的产品，敬请你的关注！");
  CDesktopAlertWnd::OpenAlerts()[0]->close();
  // The list returns to the sound card and the current set stays the same object.
  EXPECT_EQ(list->currentIndex(), 0);
  EXPECT_EQ(r.ctrl->CurrentSet(), before);
  EXPECT_EQ(r.centre.m_source, RecorderSource::SoundCard);
}

TEST(CJlyPropertyCtrl, PullingTheUsbDeviceDuringARecordingCompletesTheFileAndFallsBackToTheSoundCard) {
  SourceRig s(RecorderDevice(), devsim::DataConfig());
  ASSERT_TRUE(s.Ready());
  PaneRig r;
  // What choosing the device in the list does.
  r.centre.m_source = RecorderSource::Usb;
  r.centre.SelectUsbDevice(s.dev.get());
  r.centre.m_pUsbWave->SetStatusWait(5);
  r.ctrl->SetCurrentSet(nullptr);
  auto* usb = new CJlyUsbProperty(&r.centre);
  // Create gives 0 on success.
  ASSERT_EQ(usb->Create(r.ctrl), 0);
  r.ctrl->SetCurrentSet(usb);
  r.ctrl->SetSourceIndex(1);
  r.ctrl->AdjustLayout();
  // The device group's fourth row shows 20000, the same rate the frame counts below are read with.
  EXPECT_EQ(usb->Grid()->GetProperty(1)->GetSubItem(3)->GetValue().toString(), "20000");
  (void)usb->Grid()->viewport()->grab();  // painted: the check boxes have their places
  r.Tick(0);
  r.Tick(1);
  r.ClickRecord();
  ASSERT_TRUE(r.centre.IsRecording()) << testing::PrintToString(r.boxes.Texts());
  EXPECT_FALSE(r.ChannelRow(0)->IsEnabled());
  // The device rows stay enabled during the recording; only the channel rows grey.
  EXPECT_TRUE(usb->Grid()->GetProperty(1)->GetSubItem(0)->IsEnabled()) << "only the channel rows grey";
  // Waits up to 30000 ms for channel 1 to reach 50000 frames, so the file holds a real amount of
  // data before the pull.
  ASSERT_TRUE(RecorderRig::WaitFor([&] { return r.TrackFrames("CH1", 20000) >= 50000; }, 30000));

  const std::string name = r.centre.m_pUsbWave->GetDeviceName();
  // The simulated line goes dead before the pane is told the device by that name has gone.
  s.data.Halt();
  s.pty.CloseMaster();
  r.ctrl->OnUsbDeviceRemoved(name);
  EXPECT_FALSE(r.centre.IsRecording());
  EXPECT_FALSE(r.centre.m_pUsbWave);
  EXPECT_EQ(r.centre.m_source, RecorderSource::SoundCard);
  EXPECT_TRUE(dynamic_cast<CJlyShKProperty*>(r.ctrl->CurrentSet()));
  EXPECT_EQ(r.ctrl->SourceIndex(), 0);
  EXPECT_EQ(r.pane.count.load(), 1) << "the data-file pane reloads";
  const std::string path = r.centre.m_recordMng.GetPath();
  ASSERT_FALSE(r.boxes.Texts().empty());
  // The last message names the finished file.
  EXPECT_NE(r.boxes.Texts().back().find(path), std::string::npos);
  const rectest::SoxFile f = rectest::ReadWithSox(path);
  ASSERT_TRUE(f.ok);
  // Samples are interleaved in pairs, so 2 * i is channel 1 of frame i; each sample must equal the
  // simulator's expected value.
  EXPECT_EQ(f.Frames(), r.TrackFrames("CH1", 20000));
  for (int64_t i = 0; i < f.Frames(); ++i)
    ASSERT_EQ(f.samples[2 * i], static_cast<int16_t>(ExpectedRecorderMv(s.waves, 0, i, 20000, false))) << i;
}

TEST(CJlyPropertyCtrl, TheListHoldsTheRecorderDevicesAndTheirSetShowsTheMakersName) {
  // A second device differing only by model and flags; the list below holds only the full
  // recorder, not this one.
  PluggedDevice full, scopeOnly([] {
    devsim::Config c = RecorderDevice();
    c.model = "QV-Osc";
    c.flags = 2;  // oscilloscope only
    return c;
  }());
  ASSERT_TRUE(full.started && scopeOnly.started);
  PaneRig r;
  ASSERT_TRUE(r.Open({&full, &scopeOnly}));
  // The entry name is the model and the port number: port 5 gives "QV-Scope(5)".
  const std::string name = "QV-Scope(" + std::to_string(full.pty.number) + ")";
  // Opening and closing the popup fills the list the way a user's drop-down does.
  r.ctrl->SourceList()->showPopup();
  r.ctrl->SourceList()->hidePopup();
  QStringList listed;
  for (int i = 0; i < r.ctrl->SourceList()->count(); ++i) listed << r.ctrl->SourceList()->itemText(i);
  EXPECT_EQ(listed, (QStringList{"声卡", QString::fromStdString(name)}));

  r.Choose(name);
  auto* usb = dynamic_cast<CJlyUsbProperty*>(r.ctrl->CurrentSet());
  ASSERT_TRUE(usb);
  ASSERT_TRUE(r.centre.m_pUsbWave);
  EXPECT_EQ(r.centre.m_pUsbWave->GetDeviceName(), name);
  PropertyGridProperty* device = usb->Grid()->GetProperty(1);
  EXPECT_EQ(device->GetSubItem(0)->GetName(), "厂商");
  EXPECT_EQ(device->GetSubItem(0)->GetValue().toString(), "Tamsor电子");
  EXPECT_EQ(device->GetSubItem(1)->GetValue().toString(), "QV-Scope");

  // While the device records, the source stays.
  r.centre.m_pUsbWave->SetStatusWait(5);
  (void)usb->Grid()->viewport()->grab();  // painted: the check boxes have their places
  r.Tick(0);
  r.ClickRecord();
  ASSERT_TRUE(r.centre.IsRecording()) << testing::PrintToString(r.boxes.Texts());
  // Switching to the sound card mid-recording is refused with the USB message, and both the set
  // and the recording stay.
  r.Choose("声卡");
  EXPECT_EQ(r.boxes.Texts(), std::vector<std::string>{"请先关闭USB记录仪！"});
  EXPECT_EQ(r.ctrl->CurrentSet(), usb);
  EXPECT_TRUE(r.centre.IsRecording());
  r.ClickRecord();
  EXPECT_FALSE(r.centre.IsRecording());
}

TEST(CJlyPropertyCtrl, UnpluggingAnIdleDeviceLeavesASoundCardRecordingWhole) {
  PluggedDevice device;
  ASSERT_TRUE(device.started);
  PaneRig r;
  ASSERT_TRUE(r.Open({&device}));
  const std::string name = "QV-Scope(" + std::to_string(device.pty.number) + ")";
  // The device chosen, then the sound card again: the device's source stays idle.
  r.Choose(name);
  ASSERT_TRUE(dynamic_cast<CJlyUsbProperty*>(r.ctrl->CurrentSet()));
  r.Choose("声卡");
  CAbstProperty* soundCard = r.ctrl->CurrentSet();
  ASSERT_TRUE(dynamic_cast<CJlyShKProperty*>(soundCard));
  ASSERT_TRUE(r.centre.m_pUsbWave);
  (void)r.Set()->Grid()->viewport()->grab();
  r.Tick(0);
  r.Tick(1);
  r.ClickRecord();
  ASSERT_TRUE(r.centre.IsRecording());
  ASSERT_TRUE(r.Feed(0, 1500));

  // The unplugged device was not recording, so it leaves the centre, while the sound card
  // recording goes on with no message and no pane reload.
  r.Unplug(device);
  EXPECT_TRUE(r.centre.IsRecording());
  EXPECT_FALSE(r.centre.m_pUsbWave);
  EXPECT_EQ(r.centre.m_source, RecorderSource::SoundCard);
  EXPECT_EQ(r.ctrl->CurrentSet(), soundCard);
  EXPECT_FALSE(r.ChannelRow(0)->IsEnabled()) << "still greyed: the recording goes on";
  EXPECT_TRUE(r.boxes.Texts().empty()) << testing::PrintToString(r.boxes.Texts());
  EXPECT_EQ(r.pane.count.load(), 0);
  // Feed takes a start and a count: 1500 + 2500 gives the 4000 frames expected in the file.
  ASSERT_TRUE(r.Feed(1500, 2500));

  r.ClickRecord();
  EXPECT_FALSE(r.centre.IsRecording());
  ExpectSignalFile(rectest::ReadWithSox(r.centre.m_recordMng.GetPath()), 2, 0, 4000);
}
