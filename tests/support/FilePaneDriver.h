#pragma once
// Drives a data-file pane's tree as a user does: the tree as indented lines,
// clicks on item labels (with modifiers), double clicks, and right-clicks
// that report the popup menu that opened and can pick one of its items.

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <functional>

#include "MenuDriver.h"
#include "app/CTipTreeCtrl.h"

class FilePaneDriver {
 public:
  FilePaneDriver() = default;
  explicit FilePaneDriver(CTipTreeCtrl* tree) : m_tree(tree) {}
  void SetTree(CTipTreeCtrl* tree) { m_tree = tree; }

  // The tree as lines "name", indented by two spaces a level.
  QStringList Lines() const {
    QStringList out;
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* it, int level) {
      out << QString(level * 2, ' ') + it->text(0);
      for (int i = 0; i < it->childCount(); ++i) walk(it->child(i), level + 1);
    };
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) walk(m_tree->topLevelItem(i), 0);
    return out;
  }
  QTreeWidgetItem* Find(const QString& text) const {
    const auto found = m_tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.front();
  }
  QPoint At(QTreeWidgetItem* item) const { return m_tree->GetLabelRect(item).center(); }
  void ClickItem(const QString& text, Qt::KeyboardModifiers mods = {}) {
    QTreeWidgetItem* it = Find(text);
    ASSERT_TRUE(it) << text.toStdString();
    QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, mods, At(it));
  }
  // A click then a double click on the item, and the queued work after it.
  void DoubleClickItem(const QString& text) {
    QTreeWidgetItem* it = Find(text);
    ASSERT_TRUE(it) << text.toStdString();
    const QPoint p = At(it);
    QTest::mouseClick(m_tree->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(m_tree->viewport(), Qt::LeftButton, {}, p);
    QApplication::processEvents();
  }
  // Right-clicks the item; returns the texts of the menu that opened (then
  // closes it, or picks the item whose text is pick).
  QStringList RightClick(const QString& text, const QString& pick = {}) {
    QStringList shown;
    const OnMenuShown act([&](QMenu* menu) {
      QAction* chosen = nullptr;
      for (QAction* a : menu->actions())
        if (!a->isSeparator()) {
          shown << a->text();
          if (a->text() == pick) chosen = a;
        }
      if (chosen) {
        menu->setActiveAction(chosen);
        QTest::keyClick(menu, Qt::Key_Return);
      } else {
        menu->close();
      }
    });
    QTreeWidgetItem* it = Find(text);
    EXPECT_TRUE(it) << text.toStdString();
    if (!it) return shown;
    QTest::mouseClick(m_tree->viewport(), Qt::RightButton, {}, At(it));
    QContextMenuEvent e(QContextMenuEvent::Mouse, At(it), m_tree->viewport()->mapToGlobal(At(it)));
    QApplication::sendEvent(m_tree->viewport(), &e);
    QTest::qWait(100);  // long enough for a queued menu to show; none opened otherwise
    return shown;
  }

 private:
  CTipTreeCtrl* m_tree = nullptr;
};
