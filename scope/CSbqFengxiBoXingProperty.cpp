#include "scope/CSbqFengxiBoXingProperty.h"

#include "app/CCheckBoxProp.h"
#include "app/CComboBoxProp.h"
#include "dsp/ChannelKey.h"
#include "scope/CSbqBoxingView.h"

CSbqBoxingView* CSbqFengxiBoXingProperty::View() const { return qobject_cast<CSbqBoxingView*>(m_view.data()); }

void CSbqFengxiBoXingProperty::Attach(CSbqBasicView* view, const AnalysisViewState* state) {
  m_view = view;
  if (!m_grid || !state) return;
  BeginRows(*state, kSource);
  AddFilterRows(*state, {kSource, kFiltering, kCh1Filter, kCh2Filter, kCombinedFilter});
  EndRows();
}

LRESULT CSbqFengxiBoXingProperty::OnPropertyChanged(WPARAM, LPARAM lParam) {
  auto* row = reinterpret_cast<PropertyGridProperty*>(lParam);
  CSbqBoxingView* view = View();
  if (!row || !view || row->GetData() != kSource) return 0;
  if (const std::optional<int32_t> source = SourceOfText(row->GetValue().toString())) view->SetDataSource(*source);
  return 0;
}

LRESULT CSbqFengxiBoXingProperty::OnCheckBoxChanged(WPARAM wParam, LPARAM lParam) {
  auto* row = reinterpret_cast<CCheckBoxProp*>(lParam);
  CSbqBoxingView* view = View();
  if (row && view && wParam == kFiltering) view->EnableFiltering(row->IsChecked());
  return 0;
}

LRESULT CSbqFengxiBoXingProperty::OnComboSelect(WPARAM, LPARAM lParam) {
  auto* row = reinterpret_cast<CComboBoxProp*>(lParam);
  CSbqBoxingView* view = View();
  if (!row || !view) return 0;
  const int32_t channel = row->GetData() == kCh1Filter   ? ChannelCh1
                          : row->GetData() == kCh2Filter ? ChannelCh2
                          : row->GetData() == kCombinedFilter ? ChannelSum
                                                              : 0;
  if (channel != 0) view->SetFilter(channel, FilterOfText(m_filters, row->GetValue().toString()));
  return 0;
}
