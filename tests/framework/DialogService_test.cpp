// The dialog service: the Qt file dialog with the caller's option widgets,
// the filter conversion, and the recording service of the tests.

#include "framework/DialogService.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <fstream>

#include "TestEnv.h"

TEST(DialogService, FiltersBecomeQtFilters) {
  const std::pair<const char*, const char*> cases[] = {
      {"bmp Files (*.bmp)|*.bmp|", "bmp Files (*.bmp)"},
      {"Text|*.txt|All|*.*|", "Text (*.txt);;All (*.*)"},
      {"Wave|*.wav;*.WAV|", "Wave (*.wav;*.WAV)"},
      {"", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(QtDialogFilter(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

// The Qt service shows the option widgets inside the file dialog and gives
// them back to their owner afterwards; the chosen file and filter come back.
TEST(DialogService, QtFileDialogShowsTheOptionWidgetsAndReturnsTheChoice) {
  const std::string dir = testenv::makeTempDir("dlg");
  std::ofstream(dir + "/one.txt") << "1";
  QWidget owner;
  auto* option = new QCheckBox(QStringLiteral("选项"), &owner);
  bool optionShown = false;
  // Looks until the dialog is up: on a loaded machine it can take long.
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dlg || !dlg->isVisible()) return;
    look.stop();
    optionShown = option->parentWidget() == dlg && option->isVisible();
    option->setChecked(true);
    dlg->selectFile(QString::fromStdString(dir + "/one.txt"));
    QMetaObject::invokeMethod(dlg, "accept", Qt::QueuedConnection);
  });
  look.start(50);
  FileDialogRequest r;
  r.kind = FileDialogRequest::Open;
  r.title = QStringLiteral("打开");
  r.filter = QStringLiteral("Text|*.txt|All|*.*|");
  r.folder = QString::fromStdString(dir);
  r.extra = option;
  FileDialogResult res = Dialogs()->GetFile(r);
  EXPECT_TRUE(optionShown);
  ASSERT_TRUE(res.accepted);
  EXPECT_EQ(res.Path(), QString::fromStdString(dir + "/one.txt"));
  EXPECT_EQ(res.filterIndex, 0);
  EXPECT_EQ(option->parentWidget(), &owner);
  EXPECT_TRUE(option->isChecked());
}

// The recording service answers from its queues and records every request;
// a modal dialog runs the queued script instead of blocking.
TEST(DialogService, RecordingServiceAnswersFromItsQueues) {
  DialogService* before = Dialogs();
  {
    RecordingDialogService rec;
    EXPECT_EQ(Dialogs(), &rec);
    FileDialogRequest r;
    r.title = QStringLiteral("保存");
    EXPECT_FALSE(Dialogs()->GetFile(r).accepted);
    rec.QueueFiles({QStringLiteral("/a"), QStringLiteral("/b")}, 1);
    FileDialogResult res = Dialogs()->GetFile(r);
    EXPECT_TRUE(res.accepted);
    EXPECT_EQ(res.paths, (QStringList{"/a", "/b"}));
    EXPECT_EQ(res.filterIndex, 1);
    ASSERT_EQ(rec.FileRequests().size(), 2u);
    EXPECT_EQ(rec.FileRequests()[1].title, QStringLiteral("保存"));

    QString folder = QStringLiteral("/start");
    EXPECT_FALSE(Dialogs()->ChooseFolder(nullptr, QStringLiteral("目录"), folder));
    EXPECT_EQ(folder, QStringLiteral("/start"));
    rec.QueueFolder(QStringLiteral("/chosen"));
    EXPECT_TRUE(Dialogs()->ChooseFolder(nullptr, QStringLiteral("目录"), folder));
    EXPECT_EQ(folder, QStringLiteral("/chosen"));

    QDialog dlg;
    dlg.setObjectName(QStringLiteral("testDialog"));
    auto* edit = new QLineEdit(&dlg);
    EXPECT_EQ(Dialogs()->RunModal(&dlg), QDialog::Rejected);
    rec.QueueModal([edit](QDialog*) {
      edit->setText(QStringLiteral("typed"));
      return int(QDialog::Accepted);
    });
    EXPECT_EQ(Dialogs()->RunModal(&dlg), QDialog::Accepted);
    EXPECT_EQ(edit->text(), QStringLiteral("typed"));
    EXPECT_EQ(rec.ModalDialogs(), (std::vector<QString>{"testDialog", "testDialog"}));
  }
  EXPECT_EQ(Dialogs(), before);
}
