/*
 * Binds the Lissajous-view set, whose single row sets the view's digit count.
 */
#include "scope/CSbqFengxiLisaruProperty.h"

#include "app/CStringToInt.h"
#include "scope/CSbqLisaruView.h"

void CSbqFengxiLisaruProperty::Attach(CSbqBasicView* view, const AnalysisViewState* state) {
  m_view = view;
  if (!m_grid || !state) return;
  // Only the digits group is built: BeginRows is skipped, so there is no data-source or filter
  // row.
  m_grid->RemoveAll();
  auto* group = new PropertyGridProperty(QStringLiteral("李萨如图形"));
  PropertyGridProperty* digits =
      ListRow("有效位数", QString::number(state->digits), "设置用来绘制李萨如图像频率的高位有效位数", kDigits);
  digits->AddOption(QStringLiteral("1"));
  digits->AddOption(QStringLiteral("2"));
  group->AddSubItem(digits);
  m_grid->AddProperty(group, false, false);
  EndRows();
}

LRESULT CSbqFengxiLisaruProperty::OnPropertyChanged(WPARAM, LPARAM lParam) {
  auto* row = reinterpret_cast<PropertyGridProperty*>(lParam);
  auto* view = qobject_cast<CSbqLisaruView*>(m_view.data());
  if (!row || !view || row->GetData() != kDigits) return 0;
  const int digits = CStringToInt(row->GetValue().toString());
  // Texts other than 1 or 2 leave m_nDigits unchanged.
  if (digits == 1 || digits == 2) view->m_nDigits = digits;
  return 0;
}
