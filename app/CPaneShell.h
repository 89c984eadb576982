#pragma once
// A docking pane of the main frame whose contents are still to come: it
// paints the pane background with its caption in it and offers the shared
// pane menu. The instruments' data-file panes start from it.

#include "framework/DockPane.h"

class CPaneShell : public DockPane {
 public:
  explicit CPaneShell(QWidget* parent = nullptr) : DockPane(parent) {}

 protected:
  void OnPaint(QPainter& painter, const QRect& paintBox) override;
  void OnShowControlBarMenu(const QPoint& globalPos) override;
};
