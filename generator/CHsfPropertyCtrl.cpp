#include "generator/CHsfPropertyCtrl.h"

#include <QPainter>

void CHsfPropertyCtrl::OnPaint(QPainter& painter, const QRect& paintBox) {
  CAbsPropertyCtrl::OnPaint(painter, paintBox);
  if (CurrentSet()) return;
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(GridRect().adjusted(4, 4, -4, -4), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, windowTitle());
}
