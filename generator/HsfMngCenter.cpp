#include "generator/HsfMngCenter.h"

#include "framework/DocTemplate.h"
#include "generator/CHsfsqView.h"

bool HsfMngCenter::FindView(CMultiDocTemplate* tmpl) {
  if (!tmpl) return false;
  m_pView = tmpl->FindFirstView<CHsfsqView>();
  return m_pView != nullptr;
}
