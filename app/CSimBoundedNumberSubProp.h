#pragma once
// An integer grid row bounded by a minimum and a maximum. The typed text is
// taken only when the whole of it, spaces around it aside, is one whole
// number within the range; anything else (a value outside the range,
// letters, nothing, "1e99", "12abc") is refused with "Value must be between
// %d and %d.", the old value stays and the edit stays open. The text is
// parsed once, with overflow detection.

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
  // Parses the typed text: false (with *value unset) unless it is one whole
  // number within the range.
  bool ParseInRange(const QString& text, int* value) const;

  int m_min;
  int m_max;
  static bool s_rangeMessageShown;
};
