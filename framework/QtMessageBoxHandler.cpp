#include "framework/QtMessageBoxHandler.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <cstdio>

#include "framework/TerminationSignals.h"

namespace {

QMessageBox::StandardButtons ButtonsOf(unsigned flags) {
  switch (flags & mb::BUTTON_MASK) {
    case mb::OKCANCEL: return QMessageBox::Ok | QMessageBox::Cancel;
    case mb::YESNOCANCEL: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case mb::YESNO: return QMessageBox::Yes | QMessageBox::No;
    case mb::RETRYCANCEL: return QMessageBox::Retry | QMessageBox::Cancel;
    default: return QMessageBox::Ok;
  }
}

QMessageBox::Icon IconOf(unsigned flags) {
  switch (flags & mb::ICON_MASK) {
    case mb::ICONERROR: return QMessageBox::Critical;
    case mb::ICONQUESTION: return QMessageBox::Question;
    case mb::ICONWARNING: return QMessageBox::Warning;
    case mb::ICONINFORMATION: return QMessageBox::Information;
    default: return QMessageBox::NoIcon;
  }
}

int AnswerOf(int button) {
  switch (button) {
    case QMessageBox::Yes: return IDYES;
    case QMessageBox::No: return IDNO;
    case QMessageBox::Retry: return IDRETRY;
    case QMessageBox::Cancel: return IDCANCEL;
    default: return IDOK;
  }
}

// The program is ending: nobody is there to answer. The text goes to stderr
// and the answer is the one that goes on least (cancel, no, or OK).
int QuietAnswer(const QString& text, const QString& title, unsigned flags) {
  std::fprintf(stderr, "%s: %s\n", title.toUtf8().constData(), text.toUtf8().constData());
  switch (flags & mb::BUTTON_MASK) {
    case mb::OKCANCEL:
    case mb::YESNOCANCEL:
    case mb::RETRYCANCEL: return IDCANCEL;
    case mb::YESNO: return IDNO;
    default: return IDOK;
  }
}

// A box that a termination closed unanswered gets the quiet answer too.
int ShowModal(const QString& text, const QString& title, unsigned flags, QWidget* owner) {
  if (TerminationRequested()) return QuietAnswer(text, title, flags);
  QMessageBox box(IconOf(flags), title, text, ButtonsOf(flags), owner);
  const int button = box.exec();
  if (box.clickedButton() == nullptr && TerminationRequested()) return QuietAnswer(text, title, flags);
  return AnswerOf(button);
}

}  // namespace

int QtMessageBoxHandler::Show(const std::string& text, const std::string& title, unsigned flags, void* owner) {
  QString t = QString::fromStdString(text);
  QString c = QString::fromStdString(title.empty() ? std::string("Quivarel") : title);
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return IDOK;
  if (TerminationRequested()) return QuietAnswer(t, c, flags);
  if (QThread::currentThread() == app->thread()) return ShowModal(t, c, flags, static_cast<QWidget*>(owner));
  // A worker never waits for the user; the box belongs to no window then.
  QMetaObject::invokeMethod(app, [t, c, flags] { ShowModal(t, c, flags, nullptr); }, Qt::QueuedConnection);
  return IDOK;
}

void InstallQtMessageBoxHandler() {
  static QtMessageBoxHandler handler;
  SetMessageBoxHandler(&handler);
}
