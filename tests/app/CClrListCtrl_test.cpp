/*
 * Checks a two-column list control's striped colouring, its marking of the sorted column, its
 * header-click sorting and its item comparison. The fixture fills four rows whose first column
 * mixes numbers and whose second mixes letter case, shows the list, and samples rendered pixels.
 * Background reads one point in a cell, HasInk compares a cell's darkest pixel with a text colour,
 * and Column reads a column's texts from top to bottom to observe the sort order.
 */
#include "app/CClrListCtrl.h"

#include <gtest/gtest.h>

#include <QHeaderView>
#include <QImage>
#include <QTest>

namespace {

class ClrListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list.setColumnCount(2);
    list.setHeaderLabels({"序号", "名称"});
    // Inserted in this order: 10/b, 9/A, 100/c, 9/a. The two "9" rows give a numeric tie, and
    // "A"/"a" give a tie that ignores case.
    for (auto [n, name] : {std::pair{"10", "b"}, {"9", "A"}, {"100", "c"}, {"9", "a"}}) list.AddRow({n, name});
    list.resize(300, 200);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
  }
  QImage Shot() { return list.viewport()->grab().toImage(); }
  QColor Background(const QImage& img, int row, int column) {
    const QRect r = list.visualItemRect(list.topLevelItem(row));
    // Three pixels left of the column's right edge, at the row's vertical centre.
    const int x = list.header()->sectionViewportPosition(column) + list.header()->sectionSize(column) - 3;
    return QColor(img.pixel(x, r.center().y()));
  }
  // The text's colour: the darkest pixel of the cell is (nearly) the ink.
  bool HasInk(const QImage& img, int row, int column, const QColor& ink) {
    const QRect r = list.visualItemRect(list.topLevelItem(row));
    const int x0 = list.header()->sectionViewportPosition(column);
    // Starts at white, so any darker pixel replaces it; a cell with nothing darker reports white.
    QRgb darkest = qRgb(255, 255, 255);
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = x0; x < x0 + list.header()->sectionSize(column); ++x)
        if (qGray(img.pixel(x, y)) < qGray(darkest)) darkest = img.pixel(x, y);
    const QColor d(darkest);
    // A tolerance of 30 on each channel, so the darkest pixel need not match the ink exactly.
    return std::abs(d.red() - ink.red()) <= 30 && std::abs(d.green() - ink.green()) <= 30 &&
           std::abs(d.blue() - ink.blue()) <= 30;
  }
  QStringList Column(int c) {
    QStringList out;
    for (int i = 0; i < list.topLevelItemCount(); ++i) out << list.topLevelItem(i)->text(c);
    return out;
  }
  CClrListCtrl list;
};

TEST_F(ClrListTest, PaintsStripesOnlyWithColouringOn) {
  // Clearing the selection and the current item keeps any highlight off the sampled rows.
  list.clearSelection();
  list.setCurrentItem(nullptr);
  const QColor base = list.palette().color(QPalette::Base);
  QImage img = Shot();
  EXPECT_EQ(Background(img, 0, 1), base);
  EXPECT_EQ(Background(img, 1, 1), base);

  list.SetColouring(true);
  img = Shot();
  // Rows 0 and 2 share one colour and row 1 has another, across both columns, so the stripes
  // alternate by row; row 0's text is drawn in its own ink and row 1's in black.
  EXPECT_EQ(Background(img, 0, 1), QColor(253, 241, 249));
  EXPECT_EQ(Background(img, 1, 1), QColor(196, 238, 254));
  EXPECT_EQ(Background(img, 2, 0), QColor(253, 241, 249));
  EXPECT_TRUE(HasInk(img, 0, 0, QColor(128, 37, 0)));
  EXPECT_TRUE(HasInk(img, 1, 0, QColor(0, 0, 0)));
  EXPECT_FALSE(HasInk(img, 1, 0, QColor(128, 37, 0)));

  // The sorted column, when marked.
  list.EnableMarkSortedColumn(true);
  // Clicking column 1's header sorts by it. With marking on, that column's stripes are 20 darker
  // per channel (253,241,249 becomes 233,221,229), while column 0 keeps the plain stripe.
  QTest::mouseClick(list.header()->viewport(), Qt::LeftButton, {},
                    QPoint(list.header()->sectionViewportPosition(1) + 5, list.header()->height() / 2));
  list.clearSelection();
  img = Shot();
  EXPECT_EQ(Background(img, 0, 1), QColor(233, 221, 229));
  EXPECT_EQ(Background(img, 1, 1), QColor(176, 218, 234));
  EXPECT_EQ(Background(img, 0, 0), QColor(253, 241, 249));
}

TEST_F(ClrListTest, SortsNumbersAsNumbersAndTextWithoutCase) {
  auto clickHeader = [&](int c) {
    QTest::mouseClick(list.header()->viewport(), Qt::LeftButton, {},
                      QPoint(list.header()->sectionViewportPosition(c) + 5, list.header()->height() / 2));
  };
  clickHeader(0);
  // Numeric order: 9, 9, 10, 100 rather than the text order "10", "100", "9", "9". A second click
  // on the same header reverses it.
  EXPECT_EQ(Column(0), (QStringList{"9", "9", "10", "100"}));
  clickHeader(0);
  EXPECT_EQ(Column(0), (QStringList{"100", "10", "9", "9"}));
  clickHeader(1);
  const QStringList names = Column(1);
  EXPECT_EQ(names.mid(2), (QStringList{"b", "c"}));
  // "A" and "a" compare equal, so their order is not fixed; only that the first two are that pair
  // is checked.
  EXPECT_EQ(QStringList(names.mid(0, 2)).join("").toLower(), "aa");
  EXPECT_EQ(list.GetSortColumn(), 1);
  // Rows added as plain items sort the same way, and the selection stays.
  list.addTopLevelItem(new QTreeWidgetItem(QStringList{"5", "d"}));
  list.topLevelItem(4)->setSelected(true);
  clickHeader(0);
  // An item added without AddRow still sorts numerically, so "5" comes first and keeps its
  // selection.
  EXPECT_EQ(Column(0), (QStringList{"5", "9", "9", "10", "100"}));
  EXPECT_TRUE(list.topLevelItem(0)->isSelected());
}

TEST(ClrListCompare, IsAProperComparison) {
  CClrListCtrl list;
  struct Case {
    const char* a;
    const char* b;
    int column;
    int sign;
  };
  // Column 0 compares numbers and column 1 ignores case: "a" sorts before "B", although plain
  // code-point order would put 'B' (66) before 'a' (97).
  const Case cases[] = {{"10", "9", 0, 1}, {"9", "10", 0, -1}, {"9", "9", 0, 0}, {"abc", "ABC", 1, 0},
                        {"a", "B", 1, -1}, {"B", "a", 1, 1}};
  for (const Case& c : cases) {
    const int r = list.OnCompareItems(c.a, c.b, c.column);
    // (r > 0) - (r < 0) maps any result to -1, 0 or 1, so only the sign is compared.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " " << c.b;
  }
}

}  // namespace
