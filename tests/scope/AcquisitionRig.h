#pragma once
// The acquisition pane on a test frame: a real sound-card capture (on the
// fake sound card unless a test names an ALSA device), a real demo source and
// a real trigger, with the views' channel switches, the grabs and the USB
// source choice recorded. Helpers drive the set's grid with real clicks and
// keys.

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "acquisition/CSbqComCapWave.h"
#include "acquisition/CWaveIn.h"
#include "acquisition/CYanshiWave.h"
#include "app/CCheckBoxProp.h"
#include "GridDriver.h"
#include "dsp/SbqChufaCalCenter.h"
#include "platform/FakeAudioBackend.h"
#include "platform/MessageBox.h"
#include "scope/CSbqPropertyCtrl.h"
#include "scope/SbqAcquisitionHost.h"

struct GrabCall {
  int32_t rate, channels;
  bool ch1, ch2;
  int32_t frames;
  bool operator==(const GrabCall&) const = default;
};

class TestScopeHost : public SbqAcquisitionHost {
 public:
  TestScopeHost() { capture.m_device.SetBackend(&audio); }

  CWaveIn* SoundCard() override { return &capture; }
  CYanshiWave* Demo() override { return &demo; }
  CSbqComCapWave* SerialCapture() override { return &serial; }
  SbqChufaCalCenter* Trigger() override { return &trigger; }
  void EnableCh1() override { Switch("EnableCh1", ch1View, true); }
  void EnableCh2() override { Switch("EnableCh2", ch2View, true); }
  void DisableCh1() override { Switch("DisableCh1", ch1View, false); }
  void DisableCh2() override { Switch("DisableCh2", ch2View, false); }
  void StartGrab(int32_t rate, int32_t channels, bool ch1, bool ch2, int32_t frames) override {
    grabs.push_back({rate, channels, ch1, ch2, frames});
  }
  void CancelGrab() override { ++cancels; }
  void SelectUsbDevice(const std::string& name) override {
    calls.push_back("SelectUsbDevice(" + name + ")");
    usbSource = name;
    hasUsb = !name.empty();
  }
  bool HasUsbSource() override { return hasUsb; }
  std::string UsbSourceDeviceName() override { return usbSource; }
  UsbDevMng* UsbDevices() override { return nullptr; }
  std::vector<std::string> OscilloscopeDeviceNames() override { return devices; }

  // The rate and samples of a channel's (1 or 2) latest block.
  struct Block {
    int32_t rate = 0;
    std::vector<int32_t> samples;
  };
  Block LastBlock(int channel) {
    std::lock_guard<std::mutex> g(blockLock);
    return last[channel == 2 ? 1 : 0];
  }

  static bool Sink(void* user, WaveUpdateMsg* msg) {
    auto* host = static_cast<TestScopeHost*>(user);
    {
      std::lock_guard<std::mutex> g(host->blockLock);
      for (int32_t i = 0; msg && i < msg->count; ++i) {
        const WaveUpdateMsfInfo* info = msg->GetInfoAt(i);
        if (!info || (info->channel != 1 && info->channel != 2) || info->sampleType != sampletype::Int32Live) continue;
        const auto* data = static_cast<const int32_t*>(info->data);
        host->last[info->channel - 1] = {info->rate, std::vector<int32_t>(data, data + info->count)};
      }
    }
    ++host->blocks;
    return true;
  }

  FakeAudioBackend audio;
  SbqChufaCalCenter trigger;
  std::atomic<int> blocks{0};
  std::mutex blockLock;
  Block last[2];
  CWaveIn capture{this, &TestScopeHost::Sink};
  CYanshiWave demo{this, &TestScopeHost::Sink};
  CSbqComCapWave serial{this, &TestScopeHost::Sink};
  std::vector<std::string> calls;
  bool ch1View = false, ch2View = false;
  std::vector<GrabCall> grabs;
  int cancels = 0;
  std::string usbSource;
  bool hasUsb = false;
  std::vector<std::string> devices;  // the oscilloscope devices the list offers

 private:
  void Switch(const char* name, bool& flag, bool on) {
    calls.push_back(name);
    flag = on;
  }
};

// Clicks a toolbar button, then runs the toolbar's update pass.
inline void Click(CFilePropertyToolBar* bar, int id) {
  QWidget* w = bar->ButtonWidget(id);
  ASSERT_TRUE(w) << id;
  QTest::mouseClick(w, Qt::LeftButton);
  bar->OnUpdateCmdUI();
}

// Steps a closed drop-down list to the entry with the arrow keys.
inline void Pick(QComboBox* list, const QString& text) {
  list->setFocus();
  const int target = list->findText(text);
  for (int i = 0; i < 20 && list->currentIndex() != target; ++i)
    QTest::keyClick(list, list->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
}

// Drives an acquisition pane as a user does.
struct PaneDriver {
  template <typename Set>
  Set* Current() const {
    return dynamic_cast<Set*>(pane->CurrentSet());
  }
  PropertyGridCtrl* Grid() const {
    for (PropertyGridCtrl* g : pane->Client()->findChildren<PropertyGridCtrl*>())
      if (g->isVisible()) return g;
    return nullptr;
  }
  PropertyGridProperty* Row(int id) const { return Grid()->FindItemByData(static_cast<uintptr_t>(id)); }

  // Chooses a source as a user does: the list drops down (and is refilled),
  // the arrow keys move to the entry, Enter chooses it.
  void ChooseSource(const QString& name) { griddriver::ChooseInList(pane->SourceList(), name); }
  // One arrow key in the closed list: the neighbouring entry is chosen at once.
  void StepSource(Qt::Key key) {
    pane->SourceList()->setFocus();
    QTest::keyClick(pane->SourceList(), key);
  }
  // Clicks a check row's box.
  void ClickCheck(int id) {
    auto* row = dynamic_cast<CCheckBoxProp*>(Row(id));
    ASSERT_TRUE(row);
    ClickAt(row, [row] { return row->CheckRect().center(); });
  }
  // Clicks a row's button (a dialog button row).
  void ClickButton(int id) {
    PropertyGridProperty* row = Row(id);
    ASSERT_TRUE(row);
    ClickAt(row, [row] { return row->GetButtonRect().center(); });
  }
  // Types a value into a text or number row and presses Enter.
  void Type(int id, const QString& text) {
    PropertyGridCtrl* grid = PressEnterOn(id);
    QLineEdit* edit = grid->InPlaceEdit();
    ASSERT_TRUE(edit) << id;
    Retype(edit, text);
    if (grid->IsEditing()) QTest::keyClick(grid->InPlaceEdit(), Qt::Key_Escape);
  }
  // Types into an editable list row and presses Enter.
  void TypeInList(int id, const QString& text) {
    QComboBox* combo = PressEnterOn(id)->InPlaceCombo();
    ASSERT_TRUE(combo && combo->lineEdit()) << id;
    Retype(combo->lineEdit(), text);
  }
  // Picks an option of a list row with the keyboard.
  void Choose(int id, const QString& option) {
    QComboBox* combo = PressEnterOn(id)->InPlaceCombo();
    ASSERT_TRUE(combo) << id;
    if (combo->view()->isVisible()) combo->hidePopup();
    const int target = combo->findText(option);
    ASSERT_GE(target, 0) << option.toStdString();
    for (int i = 0; i < 40 && combo->currentIndex() != target; ++i)
      QTest::keyClick(combo, combo->currentIndex() < target ? Qt::Key_Down : Qt::Key_Up);
    QTest::keyClick(combo, Qt::Key_Return);
  }
  // Selects the row and presses Enter on the grid (which opens its editor).
  PropertyGridCtrl* PressEnterOn(int id) {
    PropertyGridCtrl* grid = Grid();
    grid->setFocus();
    grid->SetCurSel(Row(id));
    QTest::keyClick(grid, Qt::Key_Return);
    return grid;
  }
  static void Retype(QLineEdit* edit, const QString& text) {
    edit->selectAll();
    if (text.isEmpty())
      QTest::keyClick(edit, Qt::Key_Backspace);  // so that an empty text is typed too
    else
      QTest::keyClicks(edit, text);  // replaces the selection (an editable list would complete an emptied edit)
    QTest::keyClick(edit, Qt::Key_Return);
  }
  // Selects the row, then clicks at the point (asked once the row is laid out).
  template <typename Point>
  void ClickAt(PropertyGridProperty* row, Point point) {
    Grid()->viewport()->grab();  // lays the rows out
    Grid()->SetCurSel(row);
    Grid()->viewport()->grab();
    QTest::mouseClick(Grid()->viewport(), Qt::LeftButton, {}, point());
  }
  // A value typed outside a bounded row's range: refused with the row's
  // message, the row keeps its value.
  struct Refusal {
    int id;
    const char* typed;
    int kept;
    const char* message;
  };
  void ExpectRefused(std::initializer_list<Refusal> cases) {
    for (const Refusal& c : cases) {
      RecordingMessageBoxHandler boxes;
      Type(c.id, c.typed);
      EXPECT_EQ(boxes.Texts(), std::vector<std::string>{c.message}) << c.id << " " << c.typed;
      EXPECT_EQ(Row(c.id)->GetValue().toInt(), c.kept) << c.id << " " << c.typed;
    }
  }

  // Types every text of griddriver::BoundedRowTexts into a bounded row of
  // range [min, max]: each is taken or refused with the range message, the
  // row keeping its value.
  void ExpectOnlyWholeNumbersTaken(int id, int min, int max, int inside) {
    for (const griddriver::TypedNumber& t : griddriver::BoundedRowTexts(min, max, inside)) {
      RecordingMessageBoxHandler boxes;
      const QVariant before = Row(id)->GetValue();
      Type(id, QString::fromStdString(t.text));
      const std::string what = std::to_string(id) + " \"" + t.text + "\"";
      if (t.taken) {
        EXPECT_TRUE(boxes.Texts().empty()) << what;
        EXPECT_EQ(Row(id)->GetValue().toInt(), t.value) << what;
      } else {
        EXPECT_EQ(boxes.Texts(), std::vector<std::string>{griddriver::RangeMessage(min, max)}) << what;
        EXPECT_EQ(Row(id)->GetValue(), before) << what;
      }
    }
  }

  CSbqPropertyCtrl* pane = nullptr;
};

// The pane on the test frame, made and shown with the sound-card set current.
struct PaneRig : PaneDriver {
  PaneRig() {
    pane = new CSbqPropertyCtrl(&host);
    pane->Create(QStringLiteral("属性设置"), nullptr, CSbqPropertyCtrl::kPaneId);
    pane->resize(320, 900);
    pane->show();
    exposed = QTest::qWaitForWindowExposed(pane);
  }
  ~PaneRig() {
    delete pane;
    host.demo.StopCh1();
    host.demo.StopCh2();
    host.capture.StopAll();
    host.serial.Stop();
  }

  TestScopeHost host;
  bool exposed = false;
};
