/*
 * Binds the waveform-view set. Attach rebuilds the shared source and filter rows, and the row
 * handlers reach the view through View(), which is null when the bound view is not a waveform
 * view.
 */
#include "scope/CSbqFengxiBoXingProperty.h"

#include "dsp/ChannelKey.h"
#include "scope/CSbqBoxingView.h"

CSbqBoxingView* CSbqFengxiBoXingProperty::View() const { return qobject_cast<CSbqBoxingView*>(m_view.data()); }

void CSbqFengxiBoXingProperty::Attach(CSbqBasicView* view, const AnalysisViewState* state) {
  // The view is bound even when there is no grid or state to build from.
  m_view = view;
  if (!m_grid || !state) return;
  BeginRows(*state);
  AddFilterRows(*state);
  EndRows();
}

LRESULT CSbqFengxiBoXingProperty::OnPropertyChanged(WPARAM, LPARAM lParam) {
  auto* row = reinterpret_cast<PropertyGridProperty*>(lParam);
  CSbqBoxingView* view = View();
  if (!row || !view || row->GetData() != kSource) return 0;
  if (const std::optional<int32_t> source = SourceOfText(row->GetValue().toString())) view->SetDataSource(*source);
  return 0;
}

void CSbqFengxiBoXingProperty::ApplyFiltering(bool on) {
  if (CSbqBoxingView* view = View()) view->EnableFiltering(on);
}

void CSbqFengxiBoXingProperty::ApplyFilter(int which, std::shared_ptr<CBasicFilter> filter) {
  CSbqBoxingView* view = View();
  if (!view) return;
  // Any which other than 1 or 2, including the combined list's 3, sets the ChannelSum filter.
  view->SetFilter(which == 1 ? ChannelCh1 : which == 2 ? ChannelCh2 : ChannelSum, std::move(filter));
}
