#pragma once
// A row with a button that asks the owner to open a dialog
// (WM_PROP_DLG_BUTTON, lParam = the row).

#include <QObject>
#include <QPointer>

#include "framework/PropertyGrid.h"

class CCustomDlgProp : public PropertyGridProperty {
 public:
  using PropertyGridProperty::PropertyGridProperty;

  void SetOwner(QObject* owner) { m_owner = owner; }
  QObject* Owner() const { return m_owner; }

  bool HasButton() const override { return !IsGroup(); }
  void OnClickButton(const QPoint& point) override;

 private:
  QPointer<QObject> m_owner;
};
