#pragma once
// A settings set of the analysis pane "波形处理": it is bound to one
// oscilloscope view and builds its grid from that view's state notice; every
// row changes the view through one view method. The rows that the waveform
// and the spectrum sets share (data source, filtering, the three filter
// lists) are built and read here. UI thread only.

#include <QPointer>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/CAbstProperty.h"
#include "scope/AnalysisViewState.h"
#include "scope/CSbqBasicView.h"
#include "scope/SbqGridSet.h"

class CBasicFilter;
class CComboBoxProp;
class CSbqFilterMng;

class CSbqFengxiAbstProperty : public CAbstProperty {
 public:
  // Binds the set to the view and rebuilds the grid from the state.
  virtual void Attach(CSbqBasicView* view, const AnalysisViewState* state) = 0;
  virtual CSbqBasicView* GetAttachedView() = 0;

  bool CanClose() override { return true; }
  LRESULT OnDlgButton(WPARAM, LPARAM) override { return 0; }
  LRESULT OnComCtrlDlgClosed(WPARAM, LPARAM) override { return 0; }
  void EnableProperties(bool) override {}

  // The data-source texts: a combined key (channel bits ignored) or
  // "示波特性" for the plain sources; the code of a text.
  static QString TextOfSource(int32_t source);
  static std::optional<int32_t> SourceOfText(const QString& text);
  // The filter named by a filter row's text ("不滤波": none).
  static std::shared_ptr<CBasicFilter> FilterOfText(CSbqFilterMng* filters, const QString& text);
  static const char* const kNoFilter;
};

// The grid half and the rows the waveform and spectrum sets share: the
// filtering check box and the three filter lists reach the view through
// ApplyFiltering and ApplyFilter.
class CSbqFengxiGridSet : public SbqGridSet<CSbqFengxiAbstProperty> {
 public:
  // Row ids of the shared rows (0: the set has none).
  struct SharedIds {
    int source = 0, filtering = 0, ch1Filter = 0, ch2Filter = 0, combinedFilter = 0;
  };
  CSbqFengxiGridSet() = default;
  explicit CSbqFengxiGridSet(const SharedIds& ids) : m_ids(ids) {}

  int Create(CAbsPropertyCtrl* pane) override;
  CSbqBasicView* GetAttachedView() override { return m_view; }
  // The filtering row.
  LRESULT OnCheckBoxChanged(WPARAM wParam, LPARAM lParam) override;
  // The filter rows' options, refilled as their list opens.
  LRESULT OnComboCreate(WPARAM wParam, LPARAM lParam) override;
  // A filter row's choice.
  LRESULT OnComboSelect(WPARAM wParam, LPARAM lParam) override;

  CSbqFilterMng* FilterList() const { return m_filters; }

 protected:
  virtual void ApplyFiltering(bool) {}
  // which: 1 CH1, 2 CH2, 3 the combined channel.
  virtual void ApplyFilter(int /*which*/, std::shared_ptr<CBasicFilter>) {}
  // Drops every row and adds the data-source group.
  void BeginRows(const AnalysisViewState& state);
  // The filtering group with its check box and the three filter lists.
  void AddFilterRows(const AnalysisViewState& state);
  // Ends a rebuild: lays out and repaints the grid.
  void EndRows();
  // The filter list's names in order, then "不滤波".
  void FillFilterOptions(PropertyGridProperty* row);
  // The filter row's text of a view's filter.
  QString FilterText(const CBasicFilter* filter) const;

  SharedIds m_ids;
  CAbsPropertyCtrl* m_pane = nullptr;
  CSbqFilterMng* m_filters = nullptr;
  QPointer<CSbqBasicView> m_view;
};
