/*
 * Keeps dialogs stuck to the edges of a host dialog. The host keeps an m_links entry for each
 * follower, holding its side, the offset along that side and whether that offset was measured.
 * Each follower keeps its m_host, side, allowed sides and snapped flag, and Unlink clears the ties
 * in both directions. When a follower is dragged, moveEvent calls SnapAfterMove, which picks a
 * side with MagSnapSide, pins the follower to that edge and stores the offset along it. When a
 * host moves, FollowHost puts each visible attached follower at its side and offset, and
 * m_movedByHost keeps those moves from being snapped again.
 */
#include "app/CMagDialog.h"

#include <QMoveEvent>
#include <QShowEvent>
#include <algorithm>

namespace {

struct Point {
  int x, y;
};

// Inside the band around a host's edge (right and bottom exclusive).
bool Inside(Point p, int l, int t, int r, int b) { return p.x >= l && p.x < r && p.y >= t && p.y < b; }

constexpr int D = kMagSnapDistance;

// Each zone is a band 2*D wide, centred on one host edge and reaching D past that edge's ends.
// With host l 100, r 300, t 50, b 150 and D = 10, the right zone covers x 290..309 and y 40..159.
bool InRightZone(Point p, const MagRect& h) { return Inside(p, h.r - D, h.t - D, h.r + D, h.b + D); }
bool InLeftZone(Point p, const MagRect& h) { return Inside(p, h.l - D, h.t - D, h.l + D, h.b + D); }
bool InTopZone(Point p, const MagRect& h) { return Inside(p, h.l - D, h.t - D, h.r + D, h.t + D); }
bool InBottomZone(Point p, const MagRect& h) { return Inside(p, h.l - D, h.b - D, h.r + D, h.b + D); }

// The midpoints use integer division: t 50 and b 151 give y 100.
Point LeftMiddle(const MagRect& p) { return {p.l, p.t + (p.b - p.t) / 2}; }
Point RightMiddle(const MagRect& p) { return {p.r, p.t + (p.b - p.t) / 2}; }
Point TopMiddle(const MagRect& p) { return {p.l + (p.r - p.l) / 2, p.t}; }
Point BottomMiddle(const MagRect& p) { return {p.l + (p.r - p.l) / 2, p.b}; }

// Whether the middle of the dialog's edge that faces the host is still in
// the band of `side`.
bool StaysAt(MagSide side, const MagRect& p, const MagRect& h) {
  switch (side) {
    case magside::Right: return InRightZone(LeftMiddle(p), h);
    case magside::Left: return InLeftZone(RightMiddle(p), h);
    case magside::Top: return InTopZone(BottomMiddle(p), h);
    case magside::Bottom: return InBottomZone(TopMiddle(p), h);
    default: return false;
  }
}

// An allowed value of Any admits every side; None admits none of the sides scanned.
bool Allows(MagSide allowed, MagSide side) { return allowed == side || allowed == magside::Any; }

}  // namespace

int32_t MagMeasureOffset(MagSide side, const MagRect& host, const MagRect& dialog) {
  // The offset is how far the host's top (left or right docking) or left edge (top or bottom
  // docking) lies past the dialog's: host t 50 and dialog t 30 on the right give 20.
  if (side == magside::Left || side == magside::Right) return host.t - dialog.t;
  if (side == magside::Top || side == magside::Bottom) return host.l - dialog.l;
  return 0;
}

// This undoes MagMeasureOffset: host l 100, r 300, t 50, side Right, width 80 and offset 20 give l
// 300, t 30, r 380 and b 30 + height; for any other side the default MagRect comes back.
MagRect MagPlaceAtSide(MagSide side, const MagRect& host, int width, int height, int32_t offset) {
  MagRect r;
  switch (side) {
    case magside::Left: r.l = host.l - width, r.t = host.t - offset; break;
    case magside::Right: r.l = host.r, r.t = host.t - offset; break;
    case magside::Top: r.l = host.l - offset, r.t = host.t - height; break;
    case magside::Bottom: r.l = host.l - offset, r.t = host.b; break;
    default: return r;
  }
  r.r = r.l + width;
  r.b = r.t + height;
  return r;
}

MagSide MagSnapSide(MagSide current, MagSide allowed, const MagRect& p, const MagRect& h) {
  // A snapped dialog only keeps or loses its side; it never switches straight to another one but
  // drops to None first.
  if (current != magside::None) return StaysAt(current, p, h) ? current : magside::None;
  MagSide side = magside::None;
  for (MagSide s : {magside::Right, magside::Left, magside::Top, magside::Bottom})
    if (Allows(allowed, s) && StaysAt(s, p, h)) side = s;  // a later match replaces an earlier one
  return side;
}

MagRect MagForceOnEdge(MagSide side, const MagRect& p, const MagRect& h) {
  MagRect r = p;
  const int w = p.Width(), ht = p.Height();
  // Only the coordinate across the edge is forced; the one along it keeps the dragged value, so
  // the dialog slides along the edge at its own size.
  switch (side) {
    case magside::Right: r.l = h.r; break;
    case magside::Left: r.l = h.l - w; break;
    case magside::Top: r.t = h.t - ht; break;
    case magside::Bottom: r.t = h.b; break;
    default: return p;
  }
  r.r = r.l + w;
  r.b = r.t + ht;
  return r;
}

CMagDialog::CMagDialog(QWidget* parent) : QDialog(parent) {}

CMagDialog::~CMagDialog() { Unlink(); }

void CMagDialog::Unlink() {
  if (m_host != nullptr) {
    // This dialog's entry is removed from its host's list.
    auto& links = m_host->m_links;
    links.erase(std::remove_if(links.begin(), links.end(), [this](const MagLink& l) { return l.dialog == this; }),
                links.end());
    m_host = nullptr;
  }
  for (const MagLink& l : m_links)
    if (l.dialog != nullptr && l.dialog->m_host == this) l.dialog->m_host = nullptr;
  m_links.clear();
}

void CMagDialog::AttachDialog(CMagDialog* host, CMagDialog* dialog) {
  // Null arguments or a dialog attached to itself are ignored; attaching the same dialog twice
  // adds a second link.
  if (host == nullptr || dialog == nullptr || host == dialog) return;
  // A new link starts attached on the Left with its offset unmeasured, so the host's first move
  // measures it.
  host->m_links.push_back(MagLink{dialog, 1, magside::Left, magside::Any, 0, false});
  dialog->m_allowed = magside::Any;
  dialog->m_side = magside::Left;
  dialog->m_snapped = true;
}

void CMagDialog::SetLinkOffset(CMagDialog* dialog, int32_t offset) {
  if (MagLink* l = LinkOf(dialog)) {
    l->offset = offset;
    l->measured = true;
  }
  // The follower's own m_offset, which showEvent uses, follows the link only when this dialog is
  // its host.
  if (dialog != nullptr && dialog->m_host == this) dialog->m_offset = offset;
}

MagRect CMagDialog::Frame() const { return MagRect::Of(frameGeometry()); }

MagLink* CMagDialog::LinkOf(CMagDialog* dialog) {
  for (MagLink& l : m_links)
    if (l.dialog == dialog) return &l;
  return nullptr;
}

void CMagDialog::MoveFrameTo(const MagRect& r) {
  // The frame moves only when its top-left corner differs; move() places the frame, just as
  // Frame() measures it.
  if (r.l != frameGeometry().x() || r.t != frameGeometry().y()) move(r.l, r.t);
}

void CMagDialog::FollowHost(const MagRect& oldHost, const MagRect& newHost) {
  for (MagLink& l : m_links) {
    CMagDialog* d = l.dialog;
    // Links that are detached or null, and hidden followers, are left where they are.
    if (d == nullptr || l.attached == 0 || !d->isVisible()) continue;
    const MagRect current = d->Frame();
    // Measured against where this host was, so the dialog keeps its place.
    if (!l.measured) l.offset = MagMeasureOffset(l.side, oldHost, current), l.measured = true;
    const MagRect target = MagPlaceAtSide(l.side, newHost, current.Width(), current.Height(), l.offset);
    // Skipping an unchanged frame also avoids leaving m_movedByHost set with no move event to
    // clear it.
    if (target == current) continue;
    d->m_movedByHost = true;
    d->MoveFrameTo(target);
  }
}

void CMagDialog::SetSide(MagSide side) {
  // m_host must be set here; the link is made on the first snap, with this dialog's allowed sides.
  MagLink* link = m_host->LinkOf(this);
  if (link == nullptr) {
    m_host->m_links.push_back(MagLink{this, 0, magside::None, m_allowed, 0, false});
    link = &m_host->m_links.back();
  }
  link->attached = side != magside::None ? 1 : 0;
  link->side = side;
  // The offset is reset and marked unmeasured; SnapAfterMove sets it right after.
  link->offset = 0;
  link->measured = false;
  m_side = side;
  m_snapped = side != magside::None;
  if (!m_snapped) m_offset = 0;
}

void CMagDialog::SnapAfterMove() {
  const MagRect host = m_host->Frame();
  const MagRect proposed = Frame();
  const MagSide side = MagSnapSide(m_snapped ? m_side : magside::None, m_allowed, proposed, host);
  // SetSide runs only when the side changes, so an unchanged side keeps its link as it is.
  if (side != (m_snapped ? m_side : magside::None)) SetSide(side);
  if (!m_snapped) return;
  // Slide only along the host's edge.
  const MagRect forced = MagForceOnEdge(m_side, proposed, host);
  // The offset is stored before the move, so the host's next move uses the offset of the forced
  // position.
  m_host->SetLinkOffset(this, MagMeasureOffset(m_side, host, forced));
  MoveFrameTo(forced);
}

void CMagDialog::moveEvent(QMoveEvent* e) {
  QDialog::moveEvent(e);
  const MagRect now = Frame();
  // Where this window was: the frame moved by the same distance as the client.
  const QPoint delta = e->pos() - e->oldPos();
  const MagRect before{now.l - delta.x(), now.t - delta.y(), now.r - delta.x(), now.b - delta.y()};
  // A follower can be a host as well, so its own followers are moved first.
  if (isVisible()) FollowHost(before, now);
  // A move made by the host is consumed here and not snapped, which would otherwise work against
  // FollowHost.
  if (m_movedByHost) {
    m_movedByHost = false;
    return;
  }
  if (m_host != nullptr && isVisible()) SnapAfterMove();
}

void CMagDialog::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  if (!m_snapped || m_host == nullptr) return;
  const MagRect f = Frame();
  // A snapped follower is put back at its side with the stored offset, because FollowHost skips
  // hidden followers and the host may have moved meanwhile.
  MoveFrameTo(MagPlaceAtSide(m_side, m_host->Frame(), f.Width(), f.Height(), m_offset));
}
