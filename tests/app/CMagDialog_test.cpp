// Magnetic dialogs: the geometry as a table (every side, the 50-pixel band,
// following the host), then the same rules on real windows of the
// offscreen platform, moved as a drag moves them.

#include "app/CMagDialog.h"

#include <gtest/gtest.h>

#include <QTest>

namespace {
const MagRect kHost{500, 300, 800, 500};  // 300 x 200
}

TEST(MagGeometry, SnapZonesOfEverySide) {
  struct Case {
    const char* what;
    MagSide current, allowed;
    MagRect proposed;
    MagSide expected;
  } cases[] = {
      // Free dialogs (100 x 80) snap by the middle of their facing edge.
      {"right edge 49 px left of the host", magside::None, magside::Any, {351, 350, 451, 430}, magside::Left},
      {"right edge 51 px left: outside", magside::None, magside::Any, {349, 350, 449, 430}, magside::None},
      {"right edge 49 px inside the host", magside::None, magside::Left, {449, 350, 549, 430}, magside::Left},
      {"left edge at the host's right", magside::None, magside::Any, {800, 350, 900, 430}, magside::Right},
      {"right side not allowed", magside::None, magside::Left, {800, 350, 900, 430}, magside::None},
      {"bottom edge at the host's top", magside::None, magside::Any, {600, 220, 700, 300}, magside::Top},
      {"top edge at the host's bottom", magside::None, magside::Any, {600, 500, 700, 580}, magside::Bottom},
      {"top and bottom: only left allowed", magside::None, magside::Left, {600, 500, 700, 580}, magside::None},
      {"middle above the band", magside::None, magside::Any, {420, 120, 520, 200}, magside::None},
      // Middle of the edge 49 px past the host's top and bottom corners.
      {"left band reaches 50 px above", magside::None, magside::Left, {400, 211, 500, 291}, magside::Left},
      {"left band reaches 50 px below", magside::None, magside::Left, {400, 509, 500, 589}, magside::Left},
      // Snapped dialogs stay inside their band and come free outside it.
      {"slid down along the left edge", magside::Left, magside::Left, {400, 460, 500, 540}, magside::Left},
      {"pulled 51 px away", magside::Left, magside::Left, {349, 350, 449, 430}, magside::None},
      {"right side pulled away", magside::Right, magside::Any, {851, 350, 951, 430}, magside::None},
      {"top side stays", magside::Top, magside::Any, {450, 230, 550, 310}, magside::Top},
      {"bottom side pulled away", magside::Bottom, magside::Any, {600, 550, 700, 630}, magside::None},
  };
  for (const Case& c : cases) EXPECT_EQ(MagSnapSide(c.current, c.allowed, c.proposed, kHost), c.expected) << c.what;
}

TEST(MagGeometry, ForcedOntoTheEdgeAndPlacedWithTheOffset) {
  struct Case {
    MagSide side;
    MagRect proposed, forced;
    int32_t offset;  // measured at the forced place
  } cases[] = {
      {magside::Left, {420, 330, 520, 410}, {400, 330, 500, 410}, -30},
      {magside::Right, {780, 260, 880, 340}, {800, 260, 900, 340}, 40},
      {magside::Top, {450, 250, 550, 330}, {450, 220, 550, 300}, 50},
      {magside::Bottom, {700, 480, 800, 560}, {700, 500, 800, 580}, -200},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MagForceOnEdge(c.side, c.proposed, kHost), c.forced) << c.side;
    EXPECT_EQ(MagMeasureOffset(c.side, kHost, c.forced), c.offset) << c.side;
    // Following a host that moved by (+70, -20) keeps the place at its edge.
    const MagRect moved{570, 280, 870, 480};
    const MagRect f = c.forced;
    const MagRect expected{f.l + 70, f.t - 20, f.r + 70, f.b - 20};
    EXPECT_EQ(MagPlaceAtSide(c.side, moved, f.Width(), f.Height(), c.offset), expected) << c.side;
  }
}

namespace {
struct Pair {
  CMagDialog host, preview;
  Pair() {
    host.setGeometry(500, 300, 300, 200);
    preview.resize(300, 200);
    host.show();
    preview.show();
    (void)QTest::qWaitForWindowExposed(&preview);
    preview.move(host.frameGeometry().x() - preview.frameGeometry().width(), host.frameGeometry().y());
    CMagDialog::AttachDialog(&host, &preview);
    preview.SetHost(&host);
    preview.SetAllowedSides(magside::Left);
  }
  QRect P() const { return preview.frameGeometry(); }
};
}  // namespace

// Offscreen windows move at once, so each move is one step of a drag.
TEST(CMagDialog, ThePreviewFollowsSlidesAlongTheLeftEdgeComesFreeAndSnapsBackOnlyThere) {
  Pair w;
  const int fw = w.P().width();  // with the window frame, where there is one
  w.host.move(560, 260);
  EXPECT_EQ(w.P().topLeft(), QPoint(560 - fw, 260)) << "dragged along at the left";
  w.preview.move(530 - fw, 320);  // a little right and down
  EXPECT_EQ(w.P().topLeft(), QPoint(560 - fw, 320)) << "slides only along the edge";
  w.host.move(600, 300);
  EXPECT_EQ(w.P().topLeft(), QPoint(600 - fw, 360)) << "keeps its offset along the edge";
  w.preview.move(540 - fw, 360);  // right edge 60 px from the host: free
  EXPECT_FALSE(w.preview.IsSnapped());
  EXPECT_EQ(w.P().topLeft(), QPoint(540 - fw, 360));
  w.host.move(650, 300);
  EXPECT_EQ(w.P().topLeft(), QPoint(540 - fw, 360)) << "a free preview stays";
  w.preview.move(615 - fw, 340);  // right edge 35 px from the host's left edge
  EXPECT_TRUE(w.preview.IsSnapped());
  EXPECT_EQ(w.P().topLeft(), QPoint(650 - fw, 340)) << "snapped back onto the edge";
  w.preview.move(960, 300);  // beside the host's right edge: not an allowed side
  EXPECT_FALSE(w.preview.IsSnapped());
  EXPECT_EQ(w.P().topLeft(), QPoint(960, 300));
}

TEST(CMagDialog, ADialogThatGoesLeavesNoLinkBehind) {
  auto* host = new CMagDialog;
  auto* preview = new CMagDialog;
  CMagDialog::AttachDialog(host, preview);
  preview->SetHost(host);
  delete preview;
  EXPECT_TRUE(host->Links().empty());
  host->show();
  host->move(40, 40);  // nothing to follow
  auto* other = new CMagDialog;
  CMagDialog::AttachDialog(host, other);
  other->SetHost(host);
  delete host;
  EXPECT_EQ(other->Host(), nullptr);
  other->show();
  other->move(10, 10);  // no host to snap to
  delete other;
}
