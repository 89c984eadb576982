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

// The grid half and the rows the waveform and spectrum sets share.
class CSbqFengxiGridSet : public SbqGridSet<CSbqFengxiAbstProperty> {
 public:
  int Create(CAbsPropertyCtrl* pane) override;
  CSbqBasicView* GetAttachedView() override { return m_view; }
  // The filter rows' options, refilled as their list opens.
  LRESULT OnComboCreate(WPARAM wParam, LPARAM lParam) override;

  CSbqFilterMng* FilterList() const { return m_filters; }

 protected:
  // Row ids of the shared rows.
  struct SharedIds {
    int source, filtering, ch1Filter, ch2Filter, combinedFilter;
  };
  // Drops every row and adds the data-source group.
  void BeginRows(const AnalysisViewState& state, int sourceId);
  // The filtering group with its check box and the three filter lists.
  void AddFilterRows(const AnalysisViewState& state, const SharedIds& ids);
  // Ends a rebuild: lays out and repaints the grid.
  void EndRows();
  // A list row that takes no typed text.
  static PropertyGridProperty* ListRow(const char* name, const QString& value, const char* description, int id);
  // The filter list's names in order, then "不滤波".
  void FillFilterOptions(PropertyGridProperty* row);
  // The filter row's text of a view's filter.
  QString FilterText(const CBasicFilter* filter) const;

  CAbsPropertyCtrl* m_pane = nullptr;
  CSbqFilterMng* m_filters = nullptr;
  QPointer<CSbqBasicView> m_view;
};
