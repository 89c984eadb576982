/*
 * Passes a button click to the owner by message, for an enabled row only.
 */
#include "app/CCustomDlgProp.h"

#include "framework/WinMessage.h"

void CCustomDlgProp::OnClickButton(const QPoint&) {
  if (IsEnabled()) SendWinMessage(m_owner, WM_PROP_DLG_BUTTON, 0, reinterpret_cast<LPARAM>(this));
}
