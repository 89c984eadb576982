#pragma once
// Dialogs that stick to one another like magnets. A host keeps a list of
// attached dialogs (MagLink); when the host moves, every attached visible
// dialog moves along and keeps its place at the host's edge. A dialog that
// has a host snaps to one of the host's edges when the middle of its facing
// edge comes within 50 pixels of it, then slides only along that edge, and
// comes free when dragged out of that band.
//
// The geometry is pure code (the Mag* functions below, on rectangles whose
// right and bottom are exclusive). CMagDialog applies it to real windows
// after each move, by moving windows itself: this works where the windowing
// system lets a program place its top-level windows (X11, the offscreen
// platform); elsewhere the dialogs simply open beside one another.
//
// UI thread only. A host and its dialogs unlink themselves when either is
// destroyed, so no link ever points at a dialog that is gone.

#include <QDialog>
#include <QRect>
#include <cstdint>
#include <vector>

namespace magside {
constexpr int32_t None = 0;
constexpr int32_t Any = 1;  // only as an allowed-sides value
constexpr int32_t Left = 2;
constexpr int32_t Right = 4;
constexpr int32_t Top = 8;
constexpr int32_t Bottom = 16;
}  // namespace magside
using MagSide = int32_t;

class CMagDialog;

// One entry of a host's list.
struct MagLink {
  CMagDialog* dialog = nullptr;  // not owned
  int32_t attached = 0;          // 1 yes, 0 no
  MagSide side = magside::None;
  MagSide allowed = magside::Any;  // written at attachment, not read afterwards
  int32_t offset = 0;              // along the host's edge
  bool measured = false;           // offset holds a measurement
};

// A window rectangle; r and b are exclusive (r = l + width).
struct MagRect {
  int l = 0, t = 0, r = 0, b = 0;
  int Width() const { return r - l; }
  int Height() const { return b - t; }
  bool operator==(const MagRect&) const = default;
  static MagRect Of(const QRect& q) { return {q.x(), q.y(), q.x() + q.width(), q.y() + q.height()}; }
};

constexpr int kMagSnapDistance = 50;

// The offset along the host's edge of a dialog at `dialog` beside a host at
// `host`: host top - dialog top for the left and right sides, host left -
// dialog left for the top and bottom.
int32_t MagMeasureOffset(MagSide side, const MagRect& host, const MagRect& dialog);
// Where a dialog of the given size sits at `side` of `host` with `offset`.
MagRect MagPlaceAtSide(MagSide side, const MagRect& host, int width, int height, int32_t offset);
// The side a dialog proposed at `proposed` is in after a move, with its
// current side (None when free) and its allowed sides: a snapped dialog stays
// while the middle of its facing edge is inside the 50-pixel band of its side
// and comes free (None) outside it; a free dialog snaps to the last allowed
// side whose band holds the middle of its facing edge (right, left, top,
// bottom in this order), or stays free.
MagSide MagSnapSide(MagSide current, MagSide allowed, const MagRect& proposed, const MagRect& host);
// A snapped dialog proposed at `proposed`, forced onto its side of `host`
// while keeping its position along the edge.
MagRect MagForceOnEdge(MagSide side, const MagRect& proposed, const MagRect& host);

class CMagDialog : public QDialog {
 public:
  explicit CMagDialog(QWidget* parent = nullptr);
  ~CMagDialog() override;

  // Appends {dialog, attached, left, any, 0} to the host's list and marks
  // the dialog snapped at the left with any side allowed; the caller then
  // sets the dialog's host and allowed sides.
  static void AttachDialog(CMagDialog* host, CMagDialog* dialog);
  // Records where an attached dialog sits along this host's edge (for a
  // dialog placed beside where this host is going).
  void SetLinkOffset(CMagDialog* dialog, int32_t offset);

  void SetHost(CMagDialog* host) { m_host = host; }
  void SetAllowedSides(MagSide sides) { m_allowed = sides; }
  CMagDialog* Host() const { return m_host; }
  MagSide Side() const { return m_side; }
  bool IsSnapped() const { return m_snapped; }
  const std::vector<MagLink>& Links() const { return m_links; }

 protected:
  void moveEvent(QMoveEvent* e) override;
  void showEvent(QShowEvent* e) override;

 private:
  MagRect Frame() const;
  MagLink* LinkOf(CMagDialog* dialog);
  void FollowHost(const MagRect& oldHost, const MagRect& newHost);
  void SnapAfterMove();
  void SetSide(MagSide side);
  void MoveFrameTo(const MagRect& r);
  void Unlink();

  CMagDialog* m_host = nullptr;  // not owned
  MagSide m_allowed = magside::Any;
  MagSide m_side = magside::None;
  bool m_snapped = false;
  bool m_movedByHost = false;
  int32_t m_offset = 0;
  std::vector<MagLink> m_links;
};
