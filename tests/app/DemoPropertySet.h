/*
 * Builds a test property set on a CAbsPropertyCtrl pane. DemoPropertySet fills a grid from
 * CreateGrid with two groups of rows: two check boxes, then a combo, a bounded number, two option
 * lists, a colour row and a dialog row. It records each pane call as a DemoCall in a log that the
 * test shares by pointer. Create, CanClose and the message handlers return values the test sets or
 * fixed ones, and onCall lets a test act at the moment a call is logged. DemoPaneFixture creates
 * the pane, installs the set through a SwitchSet factory, shows it, and counts or lists the logged
 * operations by name.
 */
#pragma once
// A small settings set for the tests: one row of every kind, built through the
// real pane, logging every operation the pane calls.

#include <QPointer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/CAbsPropertyCtrl.h"
#include "app/CAbstProperty.h"
#include "app/CCheckBoxProp.h"
#include "app/CComboBoxProp.h"
#include "app/CCustomDlgProp.h"
#include "app/CSimBoundedNumberSubProp.h"

// One logged pane call: its name and the two message arguments, which are zero for calls that
// carry none.
struct DemoCall {
  std::string op;
  WPARAM w;
  LPARAM l;
};
using DemoLog = std::vector<DemoCall>;

class DemoPropertySet : public CAbstProperty {
 public:
  enum Ids { kCh1 = 11, kLocked = 12, kPeak = 3, kWave = 2, kRate = 9, kColour = 5, kBits = 0, kDialog = 20 };

  // The log is shared, so entries survive the set's destruction and the "~" entry stays readable
  // afterwards; nothing in this class reads tag.
  explicit DemoPropertySet(std::shared_ptr<DemoLog> log, int tag = 0) : m_log(std::move(log)), tag(tag) {}
  ~DemoPropertySet() override { Log("~"); }

  int Create(CAbsPropertyCtrl* pane) override {
    Log("Create");
    // A nonzero createResult returns before the grid is made, so grid and every row pointer stay
    // null while the log still shows Create.
    if (createResult != 0) return createResult;
    grid = CreateGrid(pane, 1);
    auto* channels = new PropertyGridProperty("通道控制");
    ch1 = new CCheckBoxProp(pane, "左通道(CH1)", false, "控制左通道", kCh1);
    locked = new CCheckBoxProp(pane, "右通道(CH2)", false, "控制右通道", kLocked);
    // The second check box starts disabled, which gives tests a disabled row.
    locked->Enable(false);
    channels->AddSubItem(ch1);
    channels->AddSubItem(locked);
    auto* props = new PropertyGridProperty("通道属性");
    wave = new CComboBoxProp("波形", QVariant(QString("正弦波")), "选择波形", kWave);
    wave->SetOwner(pane);
    wave->AllowEdit(false);
    // Only one option is added here; OnComboCreate can replace the list with refill.
    wave->AddOption("正弦波");
    peak = new CSimBoundedNumberSubProp("峰值", 20, "设置峰值", kPeak, 1, 100);
    rate = new PropertyGridProperty("采样率", QVariant(QString("48K")), "设置声卡的采样率", kRate);
    for (const char* r : {"8K", "44.1K", "48K", "96K"}) rate->AddOption(r);
    rate->AllowEdit(false);
    colour = new PropertyGridColorProperty("颜色", QColor(255, 0, 255), "选择线的颜色", kColour);
    colour->EnableOtherButton("其它...");
    colour->EnableAutomaticButton("默认", QColor(240, 240, 240));
    bits = new PropertyGridProperty("位数", QVariant(QString("16")), "设置声卡的位数", kBits);
    bits->AllowEdit(false);
    dialog = new CCustomDlgProp("串口", QVariant(QString("调试窗口")), "打开串口调试窗口", kDialog);
    dialog->SetOwner(pane);
    dialog->AllowEdit(false);
    // The order of rows in the second group follows this list.
    for (PropertyGridProperty* p : std::initializer_list<PropertyGridProperty*>{wave, peak, rate, colour, bits, dialog})
      props->AddSubItem(p);
    grid->AddProperty(channels);
    grid->AddProperty(props);
    return 0;
  }
  void DestroyWindow() override {
    Log("DestroyWindow");
    DestroyGrid(grid);
  }
  void RedrawWindow() override { RedrawGrid(grid); }
  void SetWindowPos(QWidget* after, int x, int y, int cx, int cy, unsigned flags) override {
    Log("SetWindowPos");
    PlaceGrid(grid, after, x, y, cx, cy, flags);
  }
  void MoveWindow(int x, int y, int cx, int cy) override {
    // Passes no neighbour along with SWP_NOACTIVATE | SWP_NOZORDER, so stacking and activation are
    // kept; unlike SetWindowPos, this call is not logged.
    PlaceGrid(grid, nullptr, x, y, cx, cy, SWP_NOACTIVATE | SWP_NOZORDER);
  }
  // Each handler logs its arguments and returns its own fixed value, so a test can tell which
  // handler produced a result.
  LRESULT OnPropertyChanged(WPARAM w, LPARAM l) override { return Log("OnPropertyChanged", w, l, 107); }
  LRESULT OnCheckBoxChanged(WPARAM w, LPARAM l) override { return Log("OnCheckBoxChanged", w, l, 108); }
  LRESULT OnDlgButton(WPARAM w, LPARAM l) override { return Log("OnDlgButton", w, l, 109); }
  LRESULT OnComCtrlDlgClosed(WPARAM w, LPARAM l) override { return Log("OnComCtrlDlgClosed", w, l, 110); }
  LRESULT OnComboCreate(WPARAM w, LPARAM l) override {
    // The pane passes the combo row in w. Only the wave row, and only with a non-empty refill, has
    // its options replaced, and this happens before the call is logged.
    if (reinterpret_cast<CComboBoxProp*>(w) == wave && !refill.isEmpty()) {
      wave->RemoveAllOptions();
      for (const QString& o : refill) wave->AddOption(o);
    }
    return Log("OnComboCreate", w, l, 111);
  }
  LRESULT OnComboSelect(WPARAM w, LPARAM l) override { return Log("OnComboSelect", w, l, 112); }
  bool CanClose() override {
    Log("CanClose");
    return canClose;
  }
  void EnableProperties(bool enable) override { EnableAllRows(grid, enable); }

  // Appends the entry before calling onCall, so the hook finds its own call at log back(); result
  // is returned unchanged.
  LRESULT Log(const std::string& op, WPARAM w = 0, LPARAM l = 0, LRESULT result = 0) {
    m_log->push_back({op, w, l});
    if (onCall) onCall(m_log->back());
    return result;
  }

  std::shared_ptr<DemoLog> m_log;
  int tag;
  std::function<void(const DemoCall&)> onCall;
  bool canClose = true;
  int createResult = 0;
  // Options that OnComboCreate puts into the wave combo; left empty, the combo keeps its single
  // option.
  QStringList refill;
  // QPointer becomes null if the grid widget is deleted elsewhere.
  QPointer<PropertyGridCtrl> grid;
  CCheckBoxProp* ch1 = nullptr;
  CCheckBoxProp* locked = nullptr;
  CComboBoxProp* wave = nullptr;
  CSimBoundedNumberSubProp* peak = nullptr;
  PropertyGridProperty* rate = nullptr;
  PropertyGridColorProperty* colour = nullptr;
  PropertyGridProperty* bits = nullptr;
  CCustomDlgProp* dialog = nullptr;
};

// A pane with the demo set, made and shown.
class DemoPaneFixture {
 public:
  DemoPaneFixture() : log(std::make_shared<DemoLog>()) {
    pane = new CAbsPropertyCtrl();
    pane->Create("属性设置", nullptr, 1);
    pane->SourceList()->addItems({"声卡", "仿真模式"});
    // The factory also stores the new set in set, but Set() asks the pane, so the two can differ
    // once the pane switches sets.
    pane->SwitchSet(0, [this] { return set = new DemoPropertySet(log, 0); });
    pane->resize(320, 420);
    pane->show();
  }
  // The fixture holds the log, so entries made while the pane is deleted stay readable.
  ~DemoPaneFixture() { delete pane; }
  DemoPropertySet* Set() const { return static_cast<DemoPropertySet*>(pane->CurrentSet()); }
  QWidget* View() const { return Set()->grid->viewport(); }
  int Count(const std::string& op) const {
    int n = 0;
    // The bool adds 0 or 1.
    for (auto& c : *log) n += c.op == op;
    return n;
  }
  std::vector<std::string> Ops() const {
    std::vector<std::string> ops;
    for (auto& c : *log) ops.push_back(c.op);
    return ops;
  }

  std::shared_ptr<DemoLog> log;
  CAbsPropertyCtrl* pane = nullptr;
  DemoPropertySet* set = nullptr;
};
