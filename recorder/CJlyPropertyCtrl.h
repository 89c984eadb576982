#pragma once
// The settings pane of the recorder (a settings pane with its source list).
// Its sources and settings sets come with the recorder's own work; until then
// the pane shows its caption.

#include "app/CAbsPropertyCtrl.h"

class CJlyPropertyCtrl : public CAbsPropertyCtrl {
 public:
  explicit CJlyPropertyCtrl(QWidget* parent = nullptr) : CAbsPropertyCtrl(parent) {}

 protected:
  void OnPaint(QPainter& painter, const QRect& paintBox) override;
};
