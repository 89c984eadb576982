#pragma once
// A list row whose options the owner may refill just before the list opens
// (WM_PROP_COMBO_CREATE, wParam = the row) and that tells the owner of every
// choice after it has been applied (WM_PROP_COMBO_SELECT, lParam = the row).

#include <QObject>
#include <QPointer>

#include "framework/PropertyGrid.h"

class CComboBoxProp : public PropertyGridProperty {
 public:
  using PropertyGridProperty::PropertyGridProperty;

  void SetOwner(QObject* owner) { m_owner = owner; }
  QObject* Owner() const { return m_owner; }

  bool HasButton() const override { return !IsGroup(); }
  bool HasValueEditor() const override { return !IsGroup(); }
  void OnClickButton(const QPoint& point) override;
  void OnBeforeComboCreate() override;
  void OnSelectCombo() override;

 private:
  QPointer<QObject> m_owner;
};
