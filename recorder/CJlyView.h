#pragma once
// The recorder's view (tab "数据记录仪"): an oscilloscope screen over the
// recorder centre's tracks, filling the view, with the shared plot commands
// (zoom, move, tracking, selection, drag, bitmap save), the context menu 492
// and the recorder's status text (the record file or the imported file),
// shown in the main frame's status bar whenever the view becomes active.

#include <string>

#include "framework/View.h"
#include "plot/AdvDsoPlot.h"

class JlyMngCenter;

class CJlyView : public CView {
  Q_OBJECT
 public:
  static constexpr int kPopupMenu = 492;

  // centre: whose tracks the plot draws; null takes the application's.
  explicit CJlyView(JlyMngCenter* centre = nullptr);
  // A recording still running ends before the plot goes.
  ~CJlyView() override;

  void OnInitialUpdate() override;
  void OnActivateView(bool activate, CView* activated, CView* deactivated) override;

  // The status text; shown in status-bar pane 1 at once.
  void SetViewText(const std::string& text);
  const std::string& GetViewText() const { return m_text; }

  AdvDsoPlot* Plot() const { return m_plot; }
  JlyMngCenter* Centre() const { return m_centre; }

  // The plot's right click: menu 492 at that point (plot coordinates), shown
  // from the event loop once the plot's mouse handler has returned.
  void OnPlotRButton(int x, int y);

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool event(QEvent* e) override;

 private:
  void BindPlotCommands();

  JlyMngCenter* m_centre;
  AdvDsoPlot* m_plot;
  std::string m_text;
};
