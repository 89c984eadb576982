/*
 * Lists the oscilloscope's filter files in a tree, with a read-only grid under it that shows the
 * clicked file's design parameters. Filling the tree empties the filter list, and each file's tip
 * lookup loads that file into the list, so the list follows the tree. A click on a file looks its
 * filter up by path and fills the grid. Only the rows that fit the filter's band type and its FIR
 * or IIR design are shown. A click on anything else, or a failed lookup, hides the grid. While the
 * grid is shown, AdjustLayout gives the tree and the grid half the area each.
 */
#include "scope/CSbqFilterFileProperty.h"

#include <QTreeWidgetItem>

#include "app/CFilePropertyToolBar.h"
#include "app/CSimBoundedNumberSubProp.h"
#include "app/CTipTreeCtrl.h"
#include "app/CVelmApp.h"
#include "app/SettingDefaults.h"
#include "dsp/CBasicFilter.h"
#include "framework/PropertyGrid.h"
#include "scope/CSbqFilterMng.h"
#include "scope/CSbqMainFrm.h"

namespace {

constexpr int kFrequencyMax = 999999999;

struct RowDef {
  int id;
  const char* name;
  const char* description;
  bool number;       // a bounded integer row, else text
  const char* text;  // a text row's first value
  int value;         // a number row's first value
  int max;
};

// The rows of the parameter grid, in their order.
constexpr RowDef kRows[] = {
    {CSbqFilterFileProperty::kName, "滤波器名字", "滤波器的名字", false, "", 0, 0},
    {CSbqFilterFileProperty::kBandType, "滤波器类型", "选择设计滤波器的类型", false, "", 0, 0},
    {CSbqFilterFileProperty::kTransform, "变换方法", "滤波器的变换方法", false, "", 0, 0},
    {CSbqFilterFileProperty::kSampleRate, "采样率(Hz)", "滤波器的采样率", true, nullptr, 48000, kFrequencyMax},
    {6, "通带截止频率(Hz)", "滤波器的通带截止频率", true, nullptr, 0, kFrequencyMax},
    {7, "阻带截止频率(Hz)", "滤波器的阻带截止频率", true, nullptr, 0, kFrequencyMax},
    {8, "阻带下限频率(Hz)", "滤波器的阻带下限频率", true, nullptr, 0, kFrequencyMax},
    {9, "通带上限频率(Hz)", "滤波器的通带上限频率", true, nullptr, 0, kFrequencyMax},
    {10, "带通下限频率(Hz)", "滤波器的带通下限频率", true, nullptr, 0, kFrequencyMax},
    {11, "带通上限频率(Hz)", "滤波器的带通上限频率", true, nullptr, 0, kFrequencyMax},
    {12, "下阻带截止频率(Hz)", "滤波器的下阻带截止频率", true, nullptr, 0, kFrequencyMax},
    {13, "上阻带截止频率(Hz)", "滤波器的上阻带截止频率", true, nullptr, 0, kFrequencyMax},
    {14, "阻带下限频率(Hz)", "滤波器的阻带下限频率", true, nullptr, 0, kFrequencyMax},
    {15, "阻带上限频率(Hz)", "滤波器的阻带上限频率", true, nullptr, 0, kFrequencyMax},
    {16, "下通带截止频率(Hz)", "滤波器的下通带截止频率", true, nullptr, 0, kFrequencyMax},
    {17, "上通带截止频率(Hz)", "滤波器的上通带截止频率", true, nullptr, 0, kFrequencyMax},
    {CSbqFilterFileProperty::kWindow, "窗类型", "滤波器的窗类型", false, "矩形窗", 0, 0},
    {CSbqFilterFileProperty::kWindowLength, "窗的长度", "滤波器的窗的长度", true, nullptr, 0, 9999},
    {CSbqFilterFileProperty::kApproximation, "类型", "滤波器的类型", false, "巴特沃斯", 0, 0},
    {CSbqFilterFileProperty::kIirOrder, "阶数", "滤波器的阶数", true, nullptr, 0, 9999},
};

// Each list is indexed by the code the filter returns. CodeText shows a code past the end of its
// list as a number.
const char* const kBandTexts[] = {"低通", "高通", "带通", "带阻"};
// Code 5 is the Kaiser window of the filter files.
const char* const kWindowTexts[] = {"矩形窗", "三角窗", "汉宁窗", "海明窗", "布莱克曼窗", "凯塞窗"};
const char* const kApproximationTexts[] = {"巴特沃斯", "切比雪夫I", "切比雪夫II", " 椭圆", "贝塞尔"};
const char* const kTransformTexts[] = {"脉冲响应不变法", "双线性变换法"};

// The text of a code from its list; a code outside the list shows as its
// number, so that no row keeps another filter's text.
template <size_t N>
QString CodeText(const char* const (&texts)[N], int32_t code) {
  // Example: window code 7 lies beyond the six window texts, so the row shows "7"; a negative code
  // is shown the same way.
  if (code >= 0 && static_cast<size_t>(code) < N) return QString::fromUtf8(texts[code]);
  return QString::number(code);
}

// The edge rows of each band type with the edge (1-4) that each shows.
struct EdgeRow {
  int id;
  int edge;
};
// The table is indexed by band type 0-3. A low-pass filter shows rows 6 and 7 with edges 1 and 3,
// and a band-pass filter shows rows 10-13 with edges 1-4. The {0, 0} fillers never match, since no
// row has id 0.
constexpr EdgeRow kEdgeRows[4][4] = {
    {{6, 1}, {7, 3}, {0, 0}, {0, 0}},
    {{8, 1}, {9, 3}, {0, 0}, {0, 0}},
    {{10, 1}, {11, 2}, {12, 3}, {13, 4}},
    {{14, 1}, {15, 2}, {16, 3}, {17, 4}},
};

// Any edge number other than 1-3 reads edge 4; kEdgeRows only gives 1-4 for real rows.
int32_t Edge(const CBasicFilter& f, int edge) {
  switch (edge) {
    case 1: return f.GetEdgeFrequency1();
    case 2: return f.GetEdgeFrequency2();
    case 3: return f.GetEdgeFrequency3();
    default: return f.GetEdgeFrequency4();
  }
}

}  // namespace

// Passes 0 in the two slots where the text-file pane passes its open and import commands, and
// passes the file menu in both menu slots.
CSbqFilterFileProperty::CSbqFilterFileProperty(CSbqMainFrm* frame, CSbqFilterMng* filters, CRegKeyClass* settings,
                                               QWidget* parent)
    : CDataFilePane({IDC_FOLDER, IDC_TREE, IDR_TOOLBAR, setting::SbqFilterDir, ID_RELOAD, 0, 0, ID_DELETE_FILES,
                     IDR_FILE_MENU, IDR_FILE_MENU},
                    settings, parent),
      m_frame(frame),
      m_filters(filters) {}

bool CSbqFilterFileProperty::CreateMore() {
  // The frame and the filter list are resolved here when the constructor was not given them.
  // Without a frame the list stays null, and the pane then shows no tips and no parameters.
  if (!m_frame)
    if (CVelmApp* app = VelmApp()) m_frame = app->m_pSbqMainFrm;
  if (!m_filters && m_frame) m_filters = &m_frame->m_filterMng;

  m_grid = new PropertyGridCtrl(Client());
  m_grid->setObjectName(QStringLiteral("parameters"));
  m_grid->SetDlgCtrlID(IDC_PARAMETERS);
  m_grid->hide();
  m_grid->EnableHeaderCtrl(true, QStringLiteral("属性"), QStringLiteral("值"));
  m_grid->EnableDescriptionArea(true);
  m_grid->SetVSDotNetLook(true);
  // ShowFilter also sets each row's original value, so a freshly shown filter leaves no row marked
  // as modified.
  m_grid->MarkModifiedProperties(true);
  m_group = new PropertyGridProperty(QStringLiteral("滤波器参数"));
  for (const RowDef& r : kRows) {
    PropertyGridProperty* row = nullptr;
    if (r.number)
      row = new CSimBoundedNumberSubProp(QString::fromUtf8(r.name), r.value, QString::fromUtf8(r.description),
                                         static_cast<uintptr_t>(r.id), 0, r.max);
    else
      row = new PropertyGridProperty(QString::fromUtf8(r.name), QVariant(QString::fromUtf8(r.text)),
                                     QString::fromUtf8(r.description), static_cast<uintptr_t>(r.id));
    row->AllowEdit(false);
    m_group->AddSubItem(row);
  }
  m_grid->AddProperty(m_group);

  // Only single clicks are connected here; OnTreeClick then decides whether the grid is shown.
  QObject::connect(Tree(), &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { OnTreeClick(item); });
  return true;
}

void CSbqFilterFileProperty::FillTree() {
  // The list holds exactly the filters of the files listed now.
  if (m_filters) m_filters->Clear();
  FillFolderTree({{QStringLiteral("fdd文件"), QStringLiteral("fdd")}});
}

QString CSbqFilterFileProperty::FileTip(const QString& path, const FileGroup&) {
  if (!m_filters) return QString();
  const std::string file = path.toStdString();
  std::string tip;
  // A damaged file is listed but never becomes a filter (nor gets a tip).
  if (!m_filters->AddFromFile(file) || !m_filters->GetFileTip(file, tip)) return QString();
  return QString::fromStdString(tip);
}

PropertyGridProperty* CSbqFilterFileProperty::ParameterRow(int dataId) const {
  return m_grid ? m_grid->FindItemByData(static_cast<uintptr_t>(dataId)) : nullptr;
}

bool CSbqFilterFileProperty::ShowFilter(const QString& path) {
  const std::shared_ptr<CBasicFilter> filter = m_filters ? m_filters->FindByPath(path.toStdString()) : nullptr;
  if (!filter || !m_grid) return false;
  // The concrete class decides which rows apply: a CFirFilter shows the window rows, and any other
  // filter shows the IIR rows.
  const bool fir = dynamic_cast<const CFirFilter*>(filter.get()) != nullptr;
  const int32_t band = filter->GetBandType();
  auto set = [this](int id, const QVariant& value) {
    if (PropertyGridProperty* row = ParameterRow(id)) {
      row->SetValue(value);
      row->SetOriginalValue(value);
    }
  };
  for (const RowDef& r : kRows) {
    bool shown = false;
    switch (r.id) {
      // The comma operator both marks the row shown and writes its value. Rows hidden for this
      // filter are still written.
      case kName: shown = true, set(r.id, QString::fromStdString(filter->GetName())); break;
      case kBandType: shown = true, set(r.id, CodeText(kBandTexts, band)); break;
      case kSampleRate: shown = true, set(r.id, filter->GetSampleRate()); break;
      case kWindow: shown = fir, set(r.id, CodeText(kWindowTexts, filter->GetDesignKind())); break;
      case kWindowLength:
      // Both rows read GetOrder, and only the one that matches the design is shown: the window
      // length for FIR, the order for IIR.
      case kIirOrder: shown = (r.id == kWindowLength) == fir, set(r.id, filter->GetOrder()); break;
      case kApproximation: shown = !fir, set(r.id, CodeText(kApproximationTexts, filter->GetDesignKind())); break;
      case kTransform: shown = !fir, set(r.id, CodeText(kTransformTexts, filter->GetTransform())); break;
      default:
        // A band type outside 0-3 leaves every edge row hidden.
        if (band >= 0 && band < 4)
          for (const EdgeRow& e : kEdgeRows[band])
            if (e.id == r.id) shown = true, set(r.id, Edge(*filter, e.edge));
        break;
    }
    if (PropertyGridProperty* row = ParameterRow(r.id)) row->Show(shown, false);
  }
  m_grid->AdjustLayout();
  return true;
}

void CSbqFilterFileProperty::HideParameters() {
  if (!m_grid) return;
  m_parametersShown = false;
  m_grid->hide();
  AdjustLayout();
}

void CSbqFilterFileProperty::OnTreeClick(QTreeWidgetItem* item) {
  if (!item || !m_grid) return;
  if (IsFileItem(item)) {
    // A file that is not in the filter list hides the grid: no other
    // filter's parameters stay beside it.
    m_parametersShown = ShowFilter(PathOf(item));
  } else {
    m_parametersShown = false;
  }
  m_grid->setVisible(m_parametersShown);
  AdjustLayout();
}

void CSbqFilterFileProperty::AdjustLayout() {
  if (!Tree() || !ReloadBar()) return;
  const QRect area = PlaceFolderRow(GetClientRect().top(), ReloadBar()->sizeHint().height());
  if (m_grid && m_parametersShown) {
    // Example: an area 401 pixels tall gives the tree and the grid 200 each, leaving the last
    // pixel row unused.
    const int half = area.height() / 2;
    Tree()->setGeometry(area.x(), area.y(), area.width(), half);
    m_grid->setGeometry(area.x(), area.y() + half, area.width(), half);
  } else {
    Tree()->setGeometry(area);
  }
}

int CSbqFilterFileProperty::ContextMenuFor(int selected, QTreeWidgetItem* first) const {
  // There is no menu (0) unless something is selected and the first selected item is a file; the
  // root and the group get none.
  return selected >= 1 && IsFileItem(first) ? IDR_FILE_MENU : 0;
}

// Uses m_frame as CreateMore resolved it; before that, or with no frame, the pane owns its own
// messages.
QWidget* CSbqFilterFileProperty::MessageOwner() { return m_frame ? static_cast<QWidget*>(m_frame) : this; }

std::string CSbqFilterFileProperty::MessageCaption() const { return CSbqMainFrm::kCaption; }
