#pragma once
// The grid half of an acquisition settings set: the grid window, the four
// window operations on it, and the bounded number row with spin control that
// the sets build their numeric rows from. Base is CAbstProperty or
// CSbqAbstProperty.

#include <QPointer>
#include <QString>

#include <array>
#include <cstddef>

#include "app/CSimBoundedNumberSubProp.h"
#include "framework/PropertyGrid.h"

template <class Base>
class SbqGridSet : public Base {
 public:
  void DestroyWindow() override { Base::DestroyGrid(m_grid); }
  void RedrawWindow() override { Base::RedrawGrid(m_grid); }
  void SetWindowPos(QWidget* insertAfter, int x, int y, int cx, int cy, unsigned flags) override {
    Base::PlaceGrid(m_grid, insertAfter, x, y, cx, cy, flags);
  }
  void MoveWindow(int x, int y, int cx, int cy) override {
    Base::PlaceGrid(m_grid, nullptr, x, y, cx, cy, SWP_NOZORDER | SWP_NOACTIVATE);
  }

  PropertyGridCtrl* Grid() const { return m_grid; }
  // The row of that data id (null without a grid or such a row).
  PropertyGridProperty* Row(int id) const {
    return m_grid ? m_grid->FindItemByData(static_cast<uintptr_t>(id)) : nullptr;
  }

 protected:
  // A list row that takes no typed text.
  static PropertyGridProperty* ListRow(const char* name, const QString& value, const char* description, int id) {
    auto* row = new PropertyGridProperty(QString::fromUtf8(name), QVariant(value), QString::fromUtf8(description),
                                         static_cast<uintptr_t>(id));
    row->AllowEdit(false);
    return row;
  }
  // The same with its options.
  template <size_t N>
  static PropertyGridProperty* ListRow(const char* name, const QString& value, const char* description, int id,
                                       const std::array<const char*, N>& options) {
    PropertyGridProperty* row = ListRow(name, value, description, id);
    for (const char* o : options) row->AddOption(QString::fromUtf8(o));
    return row;
  }
  static CSimBoundedNumberSubProp* NumberRow(const char* name, int value, const char* description, int id, int min,
                                             int max) {
    auto* row = new CSimBoundedNumberSubProp(QString::fromUtf8(name), value, QString::fromUtf8(description),
                                             static_cast<uintptr_t>(id), min, max);
    row->EnableSpinControl(true, min, max);
    return row;
  }

  QPointer<PropertyGridCtrl> m_grid;
};
