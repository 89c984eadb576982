#pragma once
// A grid row with a check box in its name cell. Every change of the state
// (click in the box, double-click, space) sends WM_PROP_CHECK_CHANGED
// (data id, row) to the owner window; a disabled row never changes.

#include <QObject>
#include <QPointer>
#include <QRect>

#include "framework/PropertyGrid.h"

class CCheckBoxProp : public PropertyGridProperty {
 public:
  CCheckBoxProp(QObject* owner, const QString& name, bool checked, const QString& description = QString(),
                uintptr_t data = 0);

  bool IsChecked() const { return GetValue().toInt() != 0; }
  // Sets the state from code: no message.
  void SetChecked(bool checked) { SetValue(QVariant(checked ? 1 : 0)); }
  QRect CheckRect() const { return m_rectCheck; }
  QObject* Owner() const { return m_owner; }

  virtual void OnDrawCheckBox(QPainter& painter, const QRect& rect, bool checked);

  void OnDrawName(QPainter& painter, const QRect& rect) override;
  void OnDrawValue(QPainter&, const QRect&) override {}
  void OnDrawButton(QPainter&, const QRect&) override {}
  bool HasButton() const override { return false; }
  bool HasValueEditor() const override { return false; }
  bool OnClickName(const QPoint& point) override;
  bool OnDblClk(const QPoint& point) override;
  bool OnKey(QKeyEvent* event) override;
  bool HasCheckBox() const override { return true; }
  bool GetCheck() const override { return IsChecked(); }
  bool ToggleCheck() override;

 private:
  // Inverts the state of an enabled row and tells the owner.
  void Toggle();

  QRect m_rectCheck;
  QPointer<QObject> m_owner;
};
