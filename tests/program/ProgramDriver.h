#pragma once
// Drives the whole program as a user does: the main frame's instrument tabs,
// the tabs of a frame's docked panes, and the rows of a pane's visible grid.

#include <QApplication>
#include <QTabBar>
#include <QTest>

#include "app/CMainFrame.h"
#include "framework/DockPane.h"
#include "framework/PropertyGrid.h"

namespace programdriver {

// Clicks the instrument's tab of the main frame.
inline void ClickTab(CMainFrame* frame, InstrumentTab tab) {
  QTabBar* bar = frame->GetTabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(static_cast<int>(tab)).center());
  QApplication::processEvents();
}

// Clicks the tab of a pane among the frame's tabbed panes.
inline void ClickPaneTab(QWidget* frame, const QString& title) {
  for (QTabBar* bar : frame->findChildren<QTabBar*>())
    for (int i = 0; i < bar->count(); ++i)
      if (bar->isVisible() && bar->tabText(i) == title) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(i).center());
        QApplication::processEvents();
        return;
      }
}

// The visible grid of a pane's current set.
inline PropertyGridCtrl* VisibleGrid(DockPane* pane) {
  for (PropertyGridCtrl* g : pane->findChildren<PropertyGridCtrl*>())
    if (g->isVisible()) return g;
  return nullptr;
}

inline PropertyGridProperty* Row(PropertyGridCtrl* grid, int id) {
  return grid ? grid->FindItemByData(static_cast<uintptr_t>(id)) : nullptr;
}

}  // namespace programdriver
