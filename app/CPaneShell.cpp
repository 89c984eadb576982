/*
 * Paints the pane background shared with the property controls, with the pane's title word-wrapped
 * and centred 4 pixels in from the top, and opens the shared pane menu.
 */
#include "app/CPaneShell.h"

#include <QPainter>

#include "app/CAbsPropertyCtrl.h"

void CPaneShell::OnPaint(QPainter& painter, const QRect& paintBox) {
  CAbsPropertyCtrl::PaintPaneBackground(this, painter, paintBox);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.drawText(GetClientRect().adjusted(4, 4, -4, -4), Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap,
                   windowTitle());
}

void CPaneShell::OnShowControlBarMenu(const QPoint& globalPos) { CAbsPropertyCtrl::ShowPaneMenu(this, globalPos); }
