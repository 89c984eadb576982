#pragma once
// The settings pane of the generator (a settings pane with its source list).
// Its sources and settings sets come with the generator's own work; until then
// the pane shows its caption.

#include "app/CAbsPropertyCtrl.h"

class CHsfPropertyCtrl : public CAbsPropertyCtrl {
 public:
  explicit CHsfPropertyCtrl(QWidget* parent = nullptr) : CAbsPropertyCtrl(parent) {}

 protected:
  void OnPaint(QPainter& painter, const QRect& paintBox) override;
};
