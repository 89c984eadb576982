/*
 * Draws a style check box at the left of the row's name cell and remembers where it was drawn, for
 * hit tests. Clicks, double-clicks and space go through Toggle, which changes the value silently,
 * repaints, then sends the owner WM_PROP_CHECK_CHANGED.
 */
#include "app/CCheckBoxProp.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

#include "framework/WinMessage.h"

CCheckBoxProp::CCheckBoxProp(QObject* owner, const QString& name, bool checked, const QString& description,
                             uintptr_t data)
    : PropertyGridProperty(name, QVariant(checked ? 1 : 0), description, data), m_owner(owner) {
  // The value changes only by toggling and is never typed.
  AllowEdit(false);
}

void CCheckBoxProp::OnDrawName(QPainter& painter, const QRect& rect) {
  QRect box = rect.adjusted(1, 1, -1, -1);
  // The box is a square as high as the cell less the 1-pixel margins: a 20-pixel row gives an 18
  // by 18 box, and the name text moves 19 pixels right.
  box.setWidth(box.height());
  // This is stored on every paint; before the first paint the rect is empty, so clicks miss it.
  m_rectCheck = box;
  PropertyGridProperty::OnDrawName(painter, rect.adjusted(box.width() + 1, 0, 0, 0));
  OnDrawCheckBox(painter, box, IsChecked());
}

void CCheckBoxProp::OnDrawCheckBox(QPainter& painter, const QRect& rect, bool checked) {
  const QPen saved = painter.pen();
  QWidget* w = GetGrid() ? GetGrid()->viewport() : nullptr;
  QStyleOptionButton opt;
  if (w) opt.initFrom(w);
  opt.rect = rect.adjusted(1, 1, -1, -1);
  opt.state = (checked ? QStyle::State_On : QStyle::State_Off) |
              (IsEnabled() ? QStyle::State_Enabled : QStyle::State_None);
  QStyle* style = w ? w->style() : nullptr;
  // Without a grid there is no style, and no box is drawn.
  if (style) style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &opt, &painter, w);
  painter.setPen(saved);
}

void CCheckBoxProp::Toggle() {
  if (!IsEnabled()) return;
  // The value is stored before the message, so the owner reads the new state.
  SetValueSilently(QVariant(IsChecked() ? 0 : 1));
  Redraw();
  SendWinMessage(m_owner, WM_PROP_CHECK_CHANGED, static_cast<WPARAM>(GetData()), reinterpret_cast<LPARAM>(this));
}

bool CCheckBoxProp::ToggleCheck() {
  if (!IsEnabled()) return false;
  Toggle();
  return true;
}

bool CCheckBoxProp::OnClickName(const QPoint& point) {
  if (IsEnabled() && m_rectCheck.contains(point)) Toggle();
  return true;
}

bool CCheckBoxProp::OnDblClk(const QPoint& point) {
  // Inside the box the click before the double-click has already toggled.
  if (!m_rectCheck.contains(point)) Toggle();
  return true;
}

bool CCheckBoxProp::OnKey(QKeyEvent* event) {
  if (event->key() == Qt::Key_Space) {
    Toggle();
    return true;
  }
  // Characters are taken; navigation keys stay with the grid.
  return !event->text().isEmpty() && event->text()[0].isPrint();
}
