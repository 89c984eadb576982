/*
 * Keeps a target's command and update handlers in maps keyed by id and answers routing queries
 * from them. An update pass tries exact, then ranged, update handlers; both passes then fall back
 * to exact, then ranged, command handlers, and a command runs only when no CCmdUI is given.
 */
#include "framework/CmdTarget.h"

void CCmdTarget::OnCommand(int id, Handler fn) { m_handlers[id] = std::move(fn); }

void CCmdTarget::OnCommandRange(int first, int last, RangeHandler fn) { m_ranges[first] = Range{last, std::move(fn)}; }

void CCmdTarget::OnUpdateCommand(int id, UpdateHandler fn) { m_updates[id] = std::move(fn); }

void CCmdTarget::OnUpdateCommandRange(int first, int last, UpdateHandler fn) {
  m_updateRanges[first] = UpdateRange{last, std::move(fn)};
}

bool CCmdTarget::OnCmdMsg(int id, CCmdUI* pCmdUI) { return HandleOwnCommand(id, pCmdUI); }

bool CCmdTarget::HandleOwnCommand(int id, CCmdUI* pCmdUI) {
  if (pCmdUI) {
    if (auto it = m_updates.find(id); it != m_updates.end() && it->second) {
      it->second(pCmdUI);
      return true;
    }
    // Ranges are scanned by ascending first id, so where ranges overlap the one that starts lowest
    // wins.
    for (auto& [first, r] : m_updateRanges)
      if (id >= first && id <= r.last && r.fn) {
        r.fn(pCmdUI);
        return true;
      }
  }
  // A command handler without an update handler: the item stays enabled.
  if (auto it = m_handlers.find(id); it != m_handlers.end() && it->second) {
    if (!pCmdUI) {
      Handler fn = it->second;  // the handler may rebind itself
      fn();
    }
    return true;
  }
  for (auto& [first, r] : m_ranges)
    if (id >= first && id <= r.last && r.fn) {
      if (!pCmdUI) {
        RangeHandler fn = r.fn;
        fn(id);
      }
      return true;
    }
  return false;
}

bool ExecuteCommand(CCmdTarget* target, int id) { return target && target->OnCmdMsg(id, nullptr); }

bool UpdateCommand(CCmdTarget* target, CCmdUI* ui) {
  if (target && target->OnCmdMsg(ui->m_nID, ui)) return true;
  // Reached when target is null or nothing on its route knows the id; ui itself must not be null.
  ui->Enable(false);
  return false;
}
