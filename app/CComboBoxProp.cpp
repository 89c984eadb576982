/*
 * Sends a button click to the grid's editor, and messages the owner before the list is built and
 * after each choice.
 */
#include "app/CComboBoxProp.h"

#include "framework/WinMessage.h"

void CComboBoxProp::OnClickButton(const QPoint&) {
  if (GetGrid()) GetGrid()->EditItem(this);
}

void CComboBoxProp::OnBeforeComboCreate() {
  SendWinMessage(m_owner, WM_PROP_COMBO_CREATE, reinterpret_cast<WPARAM>(this), 0);
}

void CComboBoxProp::OnSelectCombo() {
  SendWinMessage(m_owner, WM_PROP_COMBO_SELECT, 0, reinterpret_cast<LPARAM>(this));
}
