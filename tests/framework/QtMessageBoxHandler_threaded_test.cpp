#include "framework/QtMessageBoxHandler.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <atomic>
#include <thread>

// A box wanted by a worker thread is queued to the UI thread; the worker
// does not wait for the user.
TEST(QtMessageBoxHandlerThreaded, WorkerBoxIsQueuedAndNotWaitedFor) {
  QtMessageBoxHandler handler;
  std::atomic<int> answer{0};
  std::thread worker([&] { answer = handler.Show("设备已断开", "Quivarel", mb::OKCANCEL, nullptr); });
  worker.join();  // returned without any event processing on the UI thread
  EXPECT_EQ(answer.load(), IDOK);

  QString shownText;
  // The queued box appears once the UI thread runs its loop; close it then.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      shownText = box->text();
      box->reject();
    }
  });
  poll.start(10);
  QTRY_COMPARE_WITH_TIMEOUT(shownText, QStringLiteral("设备已断开"), 5000);
}
