#pragma once
// Drives the synthesis dialog as a user does: clicks on its buttons and list,
// keys in its edits.

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/CClrListCtrl.h"
#include "generator/ShkHechengWaveDlg.h"

namespace wavedlg {

template <typename W>
W* Ctrl(QDialog* dlg, int id) {
  return dlg->findChild<W*>(QStringLiteral("ctrl%1").arg(id));
}

inline void Click(QDialog* dlg, int id) { QTest::mouseClick(Ctrl<QPushButton>(dlg, id), Qt::LeftButton); }

inline void TypeInto(QDialog* dlg, int id, const QString& text) {
  QLineEdit* e = Ctrl<QLineEdit>(dlg, id);
  e->setFocus();
  e->selectAll();
  QTest::keyClick(e, Qt::Key_Backspace);
  QTest::keyClicks(e, text);
}

// Removes every row: select the first row, press "移除".
inline void RemoveAll(QDialog* dlg) {
  CClrListCtrl* list = Ctrl<CClrListCtrl>(dlg, ShkHechengWaveDlg::IDC_LIST);
  dlg->show();  // the rows have their places once shown
  (void)QTest::qWaitForWindowExposed(dlg);
  for (int guard = 0; list->topLevelItemCount() > 0 && guard < 100; ++guard) {
    const QRect r = list->visualItemRect(list->topLevelItem(0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    Click(dlg, ShkHechengWaveDlg::IDC_REMOVE);
  }
}

}  // namespace wavedlg
