/*
 * Checks and applies the text typed into a bounded integer row. ParseInRange hands the whole text
 * and the row's limits to ReadWholeDecimal, and OnUpdateValue either refuses the text with a range
 * message or stores the number and notifies the grid. One static flag is shared by every bounded
 * row and marks that a range message is open.
 */
#include "app/CSimBoundedNumberSubProp.h"

#include <cstdio>

#include "framework/DecimalText.h"
#include "platform/MessageBox.h"

bool CSimBoundedNumberSubProp::s_rangeMessageShown = false;

CSimBoundedNumberSubProp::CSimBoundedNumberSubProp(const QString& name, int value, const QString& description,
                                                   uintptr_t data, int min, int max)
    : PropertyGridProperty(name, QVariant(value), description, data), m_min(min), m_max(max) {}

void CSimBoundedNumberSubProp::SetRange(int min, int max) {
  m_min = min;
  m_max = max;
}

bool CSimBoundedNumberSubProp::ParseInRange(const QString& text, int* value) const {
  int64_t v = 0;
  if (!ReadWholeDecimal(text, m_min, m_max, &v)) return false;
  *value = static_cast<int>(v);
  return true;
}

bool CSimBoundedNumberSubProp::OnUpdateValue() {
  const QString text = GetEditText();
  // Text equal to the current value's own formatting has nothing to apply, so it is accepted as
  // is.
  if (text == FormatProperty()) return true;
  int value = 0;
  if (!ParseInRange(text, &value)) {
    if (s_rangeMessageShown) return true;  // another bounded row's message is up: end without applying
    char message[96];
    std::snprintf(message, sizeof message, "Value must be between %d and %d.", m_min, m_max);
    // The flag stays set while the box is up, so a second refusal reached meanwhile ends at the
    // check above without opening another box.
    s_rangeMessageShown = true;
    ShowMessageBox(message, {}, mb::OK);
    s_rangeMessageShown = false;
    return false;
  }
  const QVariant old = GetValue();
  // The value is stored silently, and the grid hears of it only when it really changed. A parent
  // that is a plain row still in the grid is told as well.
  SetValueSilently(QVariant(value));
  Redraw();
  PropertyGridCtrl* grid = GetGrid();
  if (grid && old != GetValue()) {
    grid->OnPropertyChanged(this);
    PropertyGridProperty* parent = GetParent();
    if (parent && !parent->IsGroup() && grid->Contains(parent)) grid->OnPropertyChanged(parent);
  }
  return true;
}
