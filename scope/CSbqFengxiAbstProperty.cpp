/*
 * Holds what the analysis sets share: lookups between data-source codes and their list texts,
 * filter lookup by name, and the grid rows for the data source, the filtering switch and the three
 * filter lists. A set's Attach calls BeginRows, adds its own groups, may call AddFilterRows, then
 * calls EndRows. The rows carry the set's SharedIds as data, which OnCheckBoxChanged and
 * OnComboSelect match before reaching the view through the virtual ApplyFiltering and ApplyFilter.
 * Filter options come from the pane's filter list and are refilled each time a list opens.
 */
#include "scope/CSbqFengxiAbstProperty.h"

#include <array>

#include "app/CAbsPropertyCtrl.h"
#include "app/CCheckBoxProp.h"
#include "app/CComboBoxProp.h"
#include "dsp/CBasicFilter.h"
#include "dsp/ChannelKey.h"
#include "scope/CSbqFengxiPropertyCtrl.h"
#include "scope/CSbqFilterMng.h"
#include "scope/SbqTextTable.h"

namespace {

struct SourceText {
  const char* text;
  int32_t value;
};
// Entry 0 is the fallback text for any code that the masked lookup does not find.
constexpr std::array<SourceText, 5> kSources = {{{"示波特性", 0},
                                                 {"波形相加", ChannelSum},
                                                 {"波形相减(CH1-CH2)", ChannelDiff12},
                                                 {"波形相减(CH2-CH1)", ChannelDiff21},
                                                 {"波形相乘", ChannelProduct}}};
constexpr int32_t kCombinedMask = 0x3C;

}  // namespace

const char* const CSbqFengxiAbstProperty::kNoFilter = "不滤波";

// A source by its combined bits (channel bits aside); 0 and the plain masks are "示波特性".
QString CSbqFengxiAbstProperty::TextOfSource(int32_t source) {
  // Masking with kCombinedMask drops the other bits before the lookup; an empty result, as for 0,
  // gives "示波特性".
  const QString text = TextOfValue(kSources, source & kCombinedMask);
  return text.isEmpty() ? QString::fromUtf8(kSources[0].text) : text;
}

std::optional<int32_t> CSbqFengxiAbstProperty::SourceOfText(const QString& text) {
  // When the lookup yields no value, the callers leave the view as it is.
  return ValueOfText(kSources, text);
}

std::shared_ptr<CBasicFilter> CSbqFengxiAbstProperty::FilterOfText(CSbqFilterMng* filters, const QString& text) {
  // Null from here means no filter: either the text is "不滤波" or the pane has no filter list.
  if (!filters || text == QString::fromUtf8(kNoFilter)) return nullptr;
  // The name is turned into the manager's path, and the filter is found by that path.
  return filters->FindByPath(filters->GetPathByName(text.toStdString()));
}

int CSbqFengxiGridSet::Create(CAbsPropertyCtrl* pane) {
  m_pane = pane;
  // Filters exist only when the pane is the analysis property control; otherwise m_filters stays
  // null and the filter lists offer only "不滤波".
  if (auto* analysis = dynamic_cast<CSbqFengxiPropertyCtrl*>(pane)) m_filters = analysis->FilterList();
  m_grid = CreateGrid(pane, 2);
  // A failed grid creation returns -1.
  return m_grid ? 0 : -1;
}

QString CSbqFengxiGridSet::FilterText(const CBasicFilter* filter) const {
  if (!filter) return QString::fromUtf8(kNoFilter);
  return QString::fromStdString(filter->GetName());
}

void CSbqFengxiGridSet::BeginRows(const AnalysisViewState& state) {
  const int sourceId = m_ids.source;
  // Every earlier row goes, so each Attach rebuilds the grid from scratch.
  m_grid->RemoveAll();
  auto* group = new PropertyGridProperty(QStringLiteral("时域分析"));
  PropertyGridProperty* source = ListRow("数据源", TextOfSource(state.dataSource), "选择分析数据源", sourceId);
  source->AddOption(QString::fromUtf8(kSources[0].text));
  // The combined sources are offered only while both channels are on. The row's current text is
  // kept even when it is not among the options.
  if (state.ch1On && state.ch2On)
    for (size_t i = 1; i < kSources.size(); ++i) source->AddOption(QString::fromUtf8(kSources[i].text));
  group->AddSubItem(source);
  m_grid->AddProperty(group, false, false);
}

void CSbqFengxiGridSet::AddFilterRows(const AnalysisViewState& state) {
  const SharedIds& ids = m_ids;
  auto* group = new PropertyGridProperty(QStringLiteral("滤波处理"));
  // Each row carries its id as data, which the handlers compare with m_ids.
  group->AddSubItem(new CCheckBoxProp(m_pane, QStringLiteral("滤波控制"), state.filterOn != 0,
                                      QStringLiteral("是否启动滤波处理"), static_cast<uintptr_t>(ids.filtering)));
  auto* choice = new PropertyGridProperty(QStringLiteral("滤波器选择"));
  struct FilterRow {
    const char* name;
    const char* description;
    int id;
    const CBasicFilter* filter;
  };
  const FilterRow rows[] = {
      {"CH1滤波器", "选择CH1用于滤波处理的滤波器", ids.ch1Filter, state.ch1Filter},
      {"CH2滤波器", "选择CH2用于滤波处理的滤波器", ids.ch2Filter, state.ch2Filter},
      {"合成滤波器", "选择合成波形用于滤波处理的滤波器", ids.combinedFilter, state.combinedFilter},
  };
  for (const FilterRow& r : rows) {
    auto* row = new CComboBoxProp(QString::fromUtf8(r.name), QVariant(FilterText(r.filter)),
                                  QString::fromUtf8(r.description), static_cast<uintptr_t>(r.id));
    // With editing off, the value is chosen from the list.
    row->AllowEdit(false);
    row->SetOwner(m_pane);
    // Filled now so the current text has its options; OnComboCreate refills them when the list
    // opens, picking up any filters added since.
    FillFilterOptions(row);
    choice->AddSubItem(row);
  }
  group->AddSubItem(choice);
  m_grid->AddProperty(group, false, false);
}

void CSbqFengxiGridSet::EndRows() {
  m_grid->AdjustLayout();
  m_grid->viewport()->update();
}

LRESULT CSbqFengxiGridSet::OnComboCreate(WPARAM wParam, LPARAM) {
  FillFilterOptions(reinterpret_cast<CComboBoxProp*>(wParam));
  return 0;
}

void CSbqFengxiGridSet::FillFilterOptions(PropertyGridProperty* row) {
  if (!row) return;
  row->RemoveAllOptions();
  if (m_filters)
    for (std::string name = m_filters->FirstName(); !name.empty(); name = m_filters->NextName())
      row->AddOption(QString::fromStdString(name));
  // "不滤波" comes last and is offered even when there is no filter list.
  row->AddOption(QString::fromUtf8(kNoFilter));
}

LRESULT CSbqFengxiGridSet::OnCheckBoxChanged(WPARAM wParam, LPARAM lParam) {
  auto* row = reinterpret_cast<CCheckBoxProp*>(lParam);
  // An id of 0 means the set has no filtering row, so it never matches; without a bound view the
  // change is dropped.
  if (row && m_view && m_ids.filtering != 0 && wParam == static_cast<WPARAM>(m_ids.filtering))
    ApplyFiltering(row->IsChecked());
  return 0;
}

LRESULT CSbqFengxiGridSet::OnComboSelect(WPARAM, LPARAM lParam) {
  auto* row = reinterpret_cast<CComboBoxProp*>(lParam);
  if (!row || !m_view) return 0;
  const int id = static_cast<int>(row->GetData());
  // Row data 0 maps to none first, so a set whose filter ids are 0 cannot match them. For the
  // waveform set, id 4 maps to 2 (CH2).
  const int which = id == 0                     ? 0
                    : id == m_ids.ch1Filter      ? 1
                    : id == m_ids.ch2Filter      ? 2
                    : id == m_ids.combinedFilter ? 3
                                                 : 0;
  // Rows other than the three filter lists are ignored here.
  if (which != 0) ApplyFilter(which, FilterOfText(m_filters, row->GetValue().toString()));
  return 0;
}
