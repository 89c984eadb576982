#pragma once
// A docking pane of the main frame without contents of its own: it
// paints the pane background with its caption in it and offers the shared
// pane menu. The main frame uses it where no pane of its own is given.

#include "framework/DockPane.h"

class CPaneShell : public DockPane {
 public:
  explicit CPaneShell(QWidget* parent = nullptr) : DockPane(parent) {}

 protected:
  void OnPaint(QPainter& painter, const QRect& paintBox) override;
  void OnShowControlBarMenu(const QPoint& globalPos) override;
};
