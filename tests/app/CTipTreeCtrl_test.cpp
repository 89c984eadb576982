/*
 * Drives a shown CTipTreeCtrl through real mouse clicks, key presses, help events and pixel grabs,
 * and checks its multiple selection, drag start, collapse handling, label editing, tool tips and
 * ownership of item data. Each test gets a fresh tree from the TipTree fixture. SetUp fills the
 * tree and waits until it is exposed, and only then connects Notices to its signals, so building
 * the tree records nothing. TearDown frees the item data and checks that no CountedData is left
 * alive. The helpers click at the centre of an item's label rectangle and read the selection by
 * walking GetFirstSelectedItem and GetNextSelectedItem.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <set>
#include <vector>

#include "app/CTipTreeCtrl.h"

namespace {

// Counts the live objects, so a test sees every one freed.
struct CountedData : ItemDataABSTRACT {
  // Count of CountedData objects not yet destroyed. It is shared by every test, so each test must
  // bring it back to zero, which TearDown checks.
  static int live;
  explicit CountedData(QString t) : text(std::move(t)) { ++live; }
  ~CountedData() override { --live; }
  // The tree reads this back as the tip's description: for files[2], GetTipTexts gives "tip of
  // 2\r\n文件大小 1.00KB\r\n".
  QString GetText() const override { return text; }
  QString text;
};
int CountedData::live = 0;

// Everything the tree tells its owner, in order.
struct Notices {
  // One old/new item pair for each selChanged signal, kept in the order the signals came.
  std::vector<std::pair<QTreeWidgetItem*, QTreeWidgetItem*>> changed;
  // The item passed with each selChanging signal; the point is dropped.
  std::vector<QTreeWidgetItem*> changing;
  std::vector<QTreeWidgetItem*> drags;
  std::vector<int> keys;
  std::vector<QTreeWidgetItem*> doubleClicks;
  // Each lambda only appends its arguments, so a test can compare whole sequences, counts
  // included.
  void Watch(CTipTreeCtrl& t) {
    QObject::connect(&t, &CTreeCtrlEx::selChanged, [this](QTreeWidgetItem* o, QTreeWidgetItem* n) { changed.emplace_back(o, n); });
    QObject::connect(&t, &CTreeCtrlEx::selChanging, [this](QTreeWidgetItem* n, const QPoint&) { changing.push_back(n); });
    QObject::connect(&t, &CTreeCtrlEx::beginDrag, [this](QTreeWidgetItem* i, const QPoint&) { drags.push_back(i); });
    QObject::connect(&t, &CTreeCtrlEx::keyDown, [this](int k) { keys.push_back(k); });
    QObject::connect(&t, &QTreeWidget::itemDoubleClicked, [this](QTreeWidgetItem* i, int) { doubleClicks.push_back(i); });
  }
  // Assigns a fresh value to empty all five lists, so a test counts only the notices raised by the
  // steps after the call.
  void Clear() { *this = Notices{}; }
};

// Two folders, each with the groups "txt文件" and "wav文件" of five files.
class TipTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tall enough for the 26 rows (2 roots, 4 groups, 20 files) with room left below them;
    // RightClickRules needs an empty spot near the bottom.
    tree.resize(320, 700);
    Fill();
    tree.show();
    // Clicks, hit tests and grabs need rows that have been laid out and drawn, so the fixture
    // waits until the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    // Connected after Fill, so creating and expanding the items records no notices.
    notices.Watch(tree);
  }
  void TearDown() override {
    // The order matters: the last test shows that clear() leaves item data alive. The data is
    // therefore freed while the items still exist.
    tree.DeleteAllItemData();
    tree.clear();
    EXPECT_EQ(CountedData::live, 0);
  }
  // Indices follow the visible order. Files 0-4 are folder0's txt group, 5-9 its wav group, 10-14
  // folder1's txt group and 15-19 folder1's wav group. groups[0..3] and roots[0..1] follow the
  // same order.
  void Fill() {
    files.clear();
    groups.clear();
    roots.clear();
    for (int r = 0; r < 2; ++r) {
      auto* root = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("folder%1").arg(r)});
      roots.push_back(root);
      for (const char* g : {"txt文件", "wav文件"}) {
        auto* group = new QTreeWidgetItem(root, QStringList{QString::fromUtf8(g)});
        groups.push_back(group);
        for (int f = 0; f < 5; ++f) {
          // The number is files.size() taken before the push, so folder1's third txt file is
          // f12.txt; the first byte of the group name picks the extension.
          auto* file = new QTreeWidgetItem(group, QStringList{QStringLiteral("f%1.%2").arg(files.size()).arg(g[0] == 't' ? "txt" : "wav")});
          // Each file gets its own CountedData, 20 in all. The tree owns them from here on.
          tree.SetItemData(file, new CountedData(QStringLiteral("tip of %1\r\n文件大小 1.00KB\r\n").arg(files.size())));
          files.push_back(file);
        }
      }
    }
    // Every item starts out visible; range selection, hit tests and selection counts all depend on
    // visibility.
    tree.expandAll();
  }
  // Uses EXPECT rather than ASSERT because the helper returns a value; an invalid rectangle fails
  // the test without stopping it.
  QPoint LabelPoint(QTreeWidgetItem* item) {
    const QRect r = tree.GetLabelRect(item);
    EXPECT_TRUE(r.isValid());
    return r.center();
  }
  // Clicks in viewport coordinates, where the label rectangles are given.
  void Click(QTreeWidgetItem* item, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton) {
    QTest::mouseClick(tree.viewport(), b, mods, LabelPoint(item));
  }
  // Sends the key to the tree widget itself, not to its viewport.
  void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(&tree, Qt::Key(key), mods); }
  // Walks the selected items and also checks that the walk agrees with GetSelectedCount, so every
  // call tests both APIs.
  std::set<QTreeWidgetItem*> Selected() {
    std::set<QTreeWidgetItem*> s;
    for (QTreeWidgetItem* it = tree.GetFirstSelectedItem(); it; it = tree.GetNextSelectedItem(it)) s.insert(it);
    EXPECT_EQ(static_cast<int>(s.size()), tree.GetSelectedCount());
    return s;
  }
  std::set<QTreeWidgetItem*> Files(std::initializer_list<int> idx) {
    std::set<QTreeWidgetItem*> s;
    for (int i : idx) s.insert(files[i]);
    return s;
  }

  // Owns every item. The pointers in roots, groups and files stay valid until clear() or Fill()
  // runs again.
  CTipTreeCtrl tree;
  Notices notices;
  std::vector<QTreeWidgetItem*> roots, groups, files;
};

}  // namespace

TEST_F(TipTree, ClickAndShiftClickSelectRangeWithOneNotice) {
  Click(files[0]);
  EXPECT_EQ(Selected(), Files({0}));
  EXPECT_EQ(tree.GetCaretItem(), files[0]);
  notices.Clear();

  // The whole range raises a single selChanged, from the old caret files[0] to the new caret
  // files[3], not one per item.
  Click(files[3], Qt::ShiftModifier);
  EXPECT_EQ(Selected(), Files({0, 1, 2, 3}));
  ASSERT_EQ(notices.changed.size(), 1u);
  EXPECT_EQ(notices.changed[0].first, files[0]);
  EXPECT_EQ(notices.changed[0].second, files[3]);
  EXPECT_EQ(tree.GetCaretItem(), files[3]);

  // Shift-click back above the anchor: the range runs from the anchor again.
  Click(groups[0], Qt::ShiftModifier);
  // groups[0] is the row just above the anchor files[0], so the range covers only those two.
  EXPECT_EQ(Selected(), (std::set<QTreeWidgetItem*>{groups[0], files[0]}));

  // A plain click replaces the selection and sets a new anchor.
  Click(files[7]);
  EXPECT_EQ(Selected(), Files({7}));
  // The new anchor is files[7], so the range runs files[5], files[6], files[7].
  Click(files[5], Qt::ShiftModifier);
  EXPECT_EQ(Selected(), Files({5, 6, 7}));
}

TEST_F(TipTree, CtrlClickTogglesOnlyThatItem) {
  Click(files[0]);
  Click(files[2], Qt::ControlModifier);
  EXPECT_EQ(Selected(), Files({0, 2}));
  EXPECT_EQ(tree.GetCaretItem(), files[2]);
  // Notices were not cleared after the plain click on files[0], yet only one selChanging is
  // recorded, the one for the Ctrl-click.
  ASSERT_EQ(notices.changing.size(), 1u);
  EXPECT_EQ(notices.changing[0], files[2]);

  Click(files[6], Qt::ControlModifier);
  EXPECT_EQ(Selected(), Files({0, 2, 6}));
  Click(files[0], Qt::ControlModifier);  // selected: chosen on release
  EXPECT_EQ(Selected(), Files({2, 6}));
  Click(files[6], Qt::ControlModifier);  // the caret itself
  EXPECT_EQ(Selected(), Files({2}));
}

TEST_F(TipTree, PressOnSelectedItemWaitsForReleaseOrDrag) {
  Click(files[0]);
  Click(files[3], Qt::ShiftModifier);
  ASSERT_EQ(Selected().size(), 4u);

  // Press and release without moving: only that item stays.
  QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::NoModifier, LabelPoint(files[1]));
  // Pressing on an item that is already selected keeps the multiple selection, because a drag may
  // follow.
  EXPECT_EQ(Selected().size(), 4u);
  QTest::mouseRelease(tree.viewport(), Qt::LeftButton, Qt::NoModifier, LabelPoint(files[1]));
  EXPECT_EQ(Selected(), Files({1}));

  // Press and move beyond the drag distance: a drag starts, the selection stays.
  Click(files[3], Qt::ShiftModifier);
  ASSERT_EQ(Selected().size(), 3u);
  const QPoint p = LabelPoint(files[2]);
  QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::NoModifier, p);
  // Moves 1 pixel with the left button held. That is below startDragDistance, so no drag may
  // begin.
  QMouseEvent small(QEvent::MouseMove, QPointF(p + QPoint(1, 0)), tree.viewport()->mapToGlobal(QPointF(p)),
                    Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tree.viewport(), &small);
  EXPECT_TRUE(notices.drags.empty());
  // Adds 2 pixels vertically past the drag distance; the move crosses the threshold and starts the
  // drag on the pressed item.
  const QPoint far = p + QPoint(0, QApplication::startDragDistance() + 2);
  QMouseEvent move(QEvent::MouseMove, QPointF(far), tree.viewport()->mapToGlobal(QPointF(far)), Qt::NoButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(tree.viewport(), &move);
  ASSERT_EQ(notices.drags.size(), 1u);
  EXPECT_EQ(notices.drags[0], files[2]);
  QTest::mouseRelease(tree.viewport(), Qt::LeftButton, Qt::NoModifier, far);
  // Releasing after a drag leaves the selection as it was, unlike the release without movement
  // above.
  EXPECT_EQ(Selected(), Files({1, 2, 3}));

  // With drag and drop disabled no drag is reported.
  tree.SetDragDropDisabled(true);
  QTest::mousePress(tree.viewport(), Qt::LeftButton, Qt::NoModifier, p);
  QApplication::sendEvent(tree.viewport(), &move);
  QTest::mouseRelease(tree.viewport(), Qt::LeftButton, Qt::NoModifier, far);
  EXPECT_EQ(notices.drags.size(), 1u);
}

TEST_F(TipTree, CollapsingDeselectsDescendantsAndCountsVisibleOnly) {
  Click(files[12]);
  Click(files[1], Qt::ControlModifier);
  Click(files[3], Qt::ControlModifier);
  ASSERT_EQ(Selected().size(), 3u);
  // The last Ctrl-click put the caret on files[3], inside the group about to collapse.
  ASSERT_EQ(tree.GetCaretItem(), files[3]);
  // Collapse the first txt group with a real click on its expand button.
  const QRect label = tree.GetLabelRect(groups[0]);
  // Half an indentation left of the label falls in the row's branch-indicator column; HitTest
  // confirms it is OnItemButton.
  const QPoint button(label.left() - tree.indentation() / 2, label.center().y());
  unsigned flags = 0;
  ASSERT_EQ(tree.HitTest(button, &flags), groups[0]);
  ASSERT_EQ(flags, unsigned(CTreeCtrlEx::OnItemButton));
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, button);
  ASSERT_FALSE(groups[0]->isExpanded());
  EXPECT_FALSE(files[1]->isSelected());
  EXPECT_FALSE(files[3]->isSelected());
  // The caret was inside: it moved up to the group, which took its state.
  EXPECT_EQ(tree.GetCaretItem(), groups[0]);
  // files[12] is in folder1 and stays selected. files[1] and files[3] lose their selection, and
  // groups[0] gains it with the caret.
  EXPECT_EQ(Selected(), (std::set<QTreeWidgetItem*>{groups[0], files[12]}));
  groups[0]->setExpanded(true);
  // Expanding the group again does not bring back its children's selection.
  EXPECT_FALSE(files[1]->isSelected());

  // Items hidden by a collapse never count, even if set selected directly.
  roots[1]->setExpanded(false);
  // folder1 is collapsed, so neither files[12] nor the newly selected files[13] counts.
  files[13]->setSelected(true);
  EXPECT_EQ(Selected(), (std::set<QTreeWidgetItem*>{groups[0]}));
}

TEST_F(TipTree, RightClickRules) {
  Click(files[0]);
  Click(files[2], Qt::ShiftModifier);
  // Five pixels above the viewport's bottom, below the last row; HitTest confirms that nothing is
  // there.
  const QPoint empty(tree.viewport()->width() / 2, tree.viewport()->height() - 5);
  ASSERT_EQ(tree.HitTest(empty), nullptr);
  QTest::mouseClick(tree.viewport(), Qt::RightButton, Qt::NoModifier, empty);
  // A right-click on empty space clears the whole selection.
  EXPECT_TRUE(Selected().empty());

  Click(files[0]);
  Click(files[2], Qt::ShiftModifier);
  Click(files[1], Qt::NoModifier, Qt::RightButton);  // several selected: kept
  EXPECT_EQ(Selected(), Files({0, 1, 2}));

  Click(files[0]);
  Click(files[4], Qt::NoModifier, Qt::RightButton);  // one selected: it moves
  EXPECT_EQ(Selected(), Files({4}));
  EXPECT_EQ(tree.GetCaretItem(), files[4]);
}

TEST_F(TipTree, ShiftKeysExtendFromTheAnchor) {
  Click(files[0]);
  notices.Clear();
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Down, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), Files({0, 1, 2, 3}));
  Key(Qt::Key_Up, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), Files({0, 1, 2}));
  EXPECT_EQ(tree.GetCaretItem(), files[2]);
  // Every Shift+arrow press is passed on through keyDown, in order.
  EXPECT_EQ(notices.keys, (std::vector<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}));
  // Each of the four keys raised its own selChanged.
  EXPECT_EQ(notices.changed.size(), 4u);
  // Up past the anchor: the range turns over.
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Up, Qt::ShiftModifier);
  // The caret is files[2] and the anchor files[0]. Three Ups move the caret to files[1], files[0]
  // and groups[0], so the range becomes groups[0]..files[0].
  EXPECT_EQ(Selected(), (std::set<QTreeWidgetItem*>{groups[0], files[0]}));

  // A plain arrow key collapses the selection to the new caret and re-anchors;
  // the tree's own notice tells of the move, once.
  notices.Clear();
  // From the caret groups[0], Down moves to files[0].
  Key(Qt::Key_Down);
  EXPECT_EQ(Selected(), Files({0}));
  ASSERT_EQ(notices.changed.size(), 1u);
  EXPECT_EQ(notices.changed[0].second, files[0]);
  // Plain arrow keys raise no keyDown.
  EXPECT_TRUE(notices.keys.empty());
  Key(Qt::Key_Down);
  EXPECT_EQ(Selected(), Files({1}));
  EXPECT_EQ(tree.GetAnchorItem(), files[1]);

  // Shift+Page Down extends from the anchor through the new caret.
  Key(Qt::Key_PageDown, Qt::ShiftModifier);
  QTreeWidgetItem* caret = tree.GetCaretItem();
  ASSERT_NE(caret, files[1]);
  int inRange = 0;
  bool in = false;
  // Walks the rows in visible order and expects items to be selected exactly from files[1] through
  // the caret, in both directions of the check.
  for (QTreeWidgetItem* it = tree.GetFirstVisibleItem(); it; it = tree.GetNextVisibleItem(it)) {
    if (it == files[1]) in = true;
    EXPECT_EQ(it->isSelected(), in) << it->text(0).toStdString();
    if (in) ++inRange;
    if (it == caret) in = false;
  }
  EXPECT_EQ(tree.GetSelectedCount(), inRange);
  // Other moves of the caret end a multiple selection as plain arrows do.
  Key(Qt::Key_Home);
  EXPECT_EQ(Selected(), (std::set<QTreeWidgetItem*>{roots[0]}));
  // Shift+End selects only the last row, like a plain move, rather than a range from the anchor.
  Key(Qt::Key_End, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (std::set<QTreeWidgetItem*>{files.back()}));
  Key(Qt::Key_Left);  // to the parent group
  EXPECT_EQ(Selected(), (std::set<QTreeWidgetItem*>{groups.back()}));
  Key(Qt::Key_Left);  // collapses it
  EXPECT_FALSE(groups.back()->isExpanded());
  EXPECT_EQ(Selected(), (std::set<QTreeWidgetItem*>{groups.back()}));
  Key(Qt::Key_Right);  // opens it again
  Key(Qt::Key_Right);  // to its first child
  // files[15] is the first child of groups.back(), folder1's wav group.
  EXPECT_EQ(Selected(), Files({15}));
}

TEST_F(TipTree, SelectRangeNeedsBothEndsVisible) {
  Click(files[0]);
  groups[1]->setExpanded(false);
  // files[6] is inside the collapsed groups[1]. The call fails and the selection stays as it was.
  EXPECT_FALSE(tree.SelectRange(files[0], files[6]));
  EXPECT_EQ(Selected(), Files({0}));
  // The ends may come in either order; the second argument becomes the caret.
  EXPECT_TRUE(tree.SelectRange(files[11], files[2]));
  EXPECT_EQ(tree.GetCaretItem(), files[2]);
  // f2..f4, the collapsed wav group, folder1, its txt group, f10, f11.
  EXPECT_EQ(Selected(), (std::set<QTreeWidgetItem*>{files[2], files[3], files[4], groups[1], roots[1], groups[2],
                                                   files[10], files[11]}));
}

TEST_F(TipTree, SelectedRowsArePaintedHighlighted) {
  Click(files[1]);
  Click(files[3], Qt::ControlModifier);
  // Lets pending paint events run before the viewport is grabbed.
  QApplication::processEvents();
  const QImage image = tree.viewport()->grab().toImage();
  const QColor highlight = tree.palette().color(QPalette::Active, QPalette::Highlight);
  auto rowHasHighlight = [&](QTreeWidgetItem* item) {
    const QRect r = tree.GetLabelRect(item);
    int hits = 0;
    for (int x = r.left(); x <= r.right(); ++x) {
      // x is scaled by image width over viewport width, so on a grab with twice the pixels, x = 10
      // reads image column 20. The row read is one pixel below the label's top.
      const QColor c = image.pixelColor(x * image.width() / tree.viewport()->width(), r.top() + 1);
      // A pixel counts as highlight when the summed channel differences from the palette colour
      // are under 30.
      if (std::abs(c.red() - highlight.red()) + std::abs(c.green() - highlight.green()) +
              std::abs(c.blue() - highlight.blue()) < 30)
        ++hits;
    }
    // More than a third of the label's width must match, so text drawn over the highlight does not
    // spoil the check.
    return hits > r.width() / 3;
  };
  EXPECT_TRUE(rowHasHighlight(files[1]));
  EXPECT_FALSE(rowHasHighlight(files[2]));
  EXPECT_TRUE(rowHasHighlight(files[3]));
}

TEST_F(TipTree, DoubleClickReportsAndLabelEditWaitsForTimer) {
  // A double-click is reported through QTreeWidget's own itemDoubleClicked.
  QTest::mouseDClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, LabelPoint(files[4]));
  ASSERT_EQ(notices.doubleClicks.size(), 1u);
  EXPECT_EQ(notices.doubleClicks[0], files[4]);

  tree.SetEditLabels(true);
  files[4]->setFlags(files[4]->flags() | Qt::ItemIsEditable);
  Click(files[4]);
  Click(files[4]);  // a second click on the caret's label asks for editing
  auto editorOpen = [&] {
    auto* editor = tree.viewport()->findChild<QLineEdit*>();
    return editor && editor->isVisible();
  };
  // The editor does not open at once, because the request waits on a timer. QTRY processes events
  // for up to 3 s until it appears.
  EXPECT_FALSE(editorOpen());
  QTRY_VERIFY_WITH_TIMEOUT(editorOpen(), 3000);
}

TEST_F(TipTree, ToolTipsShowTitleAndDescription) {
  auto* bare = new QTreeWidgetItem(&tree, QStringList{QString()});
  auto* emptyData = new QTreeWidgetItem(&tree, QStringList{QStringLiteral("empty")});
  tree.SetItemData(emptyData, new TTipItemData());
  QString title, desc;
  // An item without data still has a tip, with "Information" as both title and description.
  ASSERT_TRUE(tree.GetTipTexts(bare, &title, &desc));
  EXPECT_EQ(title, "Information");
  EXPECT_EQ(desc, "Information");
  // A default TTipItemData gives no tip at all.
  EXPECT_FALSE(tree.GetTipTexts(emptyData, &title, &desc));
  ASSERT_TRUE(tree.GetTipTexts(files[2], &title, &desc));
  EXPECT_EQ(title, "f2.txt");
  EXPECT_EQ(desc, "tip of 2\r\n文件大小 1.00KB\r\n");
  // The title is HTML-escaped and bolded. Each \r\n becomes <br/>, except the last one, which adds
  // nothing.
  EXPECT_EQ(CTipTreeCtrl::TipHtml("a<b", "x\r\ny\r\n"),
            "<p style=\"white-space:pre\"><b>a&lt;b</b><br/>x<br/>y</p>");

  // A tool-tip event on a label shows the tip; off the label nothing shows.
  const QPoint on = LabelPoint(files[2]);
  QHelpEvent help(QEvent::ToolTip, on, tree.viewport()->mapToGlobal(on));
  QApplication::sendEvent(tree.viewport(), &help);
  ASSERT_TRUE(QToolTip::isVisible());
  EXPECT_TRUE(QToolTip::text().contains("<b>f2.txt</b><br/>tip of 2<br/>"));
  const QRect label = tree.GetLabelRect(files[2]);
  const QPoint right(label.right() + 20, label.center().y());
  // The point must still be inside the viewport for the event to reach the tree.
  ASSERT_LT(right.x(), tree.viewport()->width());
  // Off the label, even on the item's own row, OnToolHitTest finds no item.
  EXPECT_EQ(tree.OnToolHitTest(right), nullptr);
  QHelpEvent off(QEvent::ToolTip, right, tree.viewport()->mapToGlobal(right));
  QApplication::sendEvent(tree.viewport(), &off);
  // The shown tip hides after the event, which may take a little time, hence the waiting check.
  QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 3000);
}

// A reload frees the data of every item, also of collapsed items and items
// scrolled out of view; so does destroying the tree.
TEST_F(TipTree, ItemDataFreedOnReloadAndDestruction) {
  // 200 more items under groups[3] make the content taller than the viewport, so scrolling to the
  // bottom leaves items out of view.
  for (int i = 0; i < 200; ++i) {
    auto* item = new QTreeWidgetItem(groups[3], QStringList{QStringLiteral("more%1.wav").arg(i)});
    tree.SetItemData(item, new CountedData("x"));
  }
  tree.scrollToBottom();
  roots[0]->setExpanded(false);
  // The 20 files plus the 200 extra items; the collapse and the scroll freed nothing.
  EXPECT_EQ(CountedData::live, 220);
  // Replacing an item's data frees the old one.
  tree.SetItemData(files[0], new CountedData("replaced"));
  // Replacing the data frees the old object, so the count stays 220.
  EXPECT_EQ(CountedData::live, 220);
  EXPECT_EQ(tree.GetItemData(files[0])->GetText(), "replaced");

  tree.DeleteAllItemData();
  EXPECT_EQ(CountedData::live, 0);
  // After DeleteAllItemData, the items remain but their data reads back as null.
  EXPECT_EQ(tree.GetItemData(files[0]), nullptr);
  tree.clear();
  Fill();
  EXPECT_EQ(CountedData::live, 20);

  // Items deleted without DeleteAllItemData do not leak their data.
  tree.clear();
  // clear() removes the items, but the tree keeps their data until the next DeleteAllItemData.
  EXPECT_EQ(CountedData::live, 20);
  tree.DeleteAllItemData();
  EXPECT_EQ(CountedData::live, 0);

  {
    CTipTreeCtrl other;
    // With a null item, the data is freed at once; only "owned" stays alive.
    tree.SetItemData(nullptr, new CountedData("dropped"));
    auto* item = new QTreeWidgetItem(&other, QStringList{"a"});
    other.SetItemData(item, new CountedData("owned"));
    EXPECT_EQ(CountedData::live, 1);
  }
  // Destroying the other tree freed the data of its item.
  EXPECT_EQ(CountedData::live, 0);
}
