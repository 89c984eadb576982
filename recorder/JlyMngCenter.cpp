#include "recorder/JlyMngCenter.h"

#include "framework/DocTemplate.h"
#include "recorder/CJlyView.h"

bool JlyMngCenter::FindView(CMultiDocTemplate* tmpl) {
  if (!tmpl) return false;
  m_pView = tmpl->FindFirstView<CJlyView>();
  return m_pView != nullptr;
}
