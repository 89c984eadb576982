#pragma once
// An integer grid row bounded by a minimum and a maximum. A typed value
// outside the range is refused with "Value must be between %d and %d." and the
// edit stays open; the text is parsed once, with overflow detection.

#include "framework/PropertyGrid.h"

class CSimBoundedNumberSubProp : public PropertyGridProperty {
 public:
  CSimBoundedNumberSubProp(const QString& name, int value, const QString& description, uintptr_t data, int min,
                           int max);

  int GetMin() const { return m_min; }
  int GetMax() const { return m_max; }
  void SetRange(int min, int max);

  bool OnUpdateValue() override;

  // The range message of any bounded row is being shown.
  static bool IsRangeMessageShown() { return s_rangeMessageShown; }

 private:
  // Parses the typed text: false (with *value unset) when it is outside the range.
  bool ParseInRange(const QString& text, int* value) const;

  int m_min;
  int m_max;
  static bool s_rangeMessageShown;
};
