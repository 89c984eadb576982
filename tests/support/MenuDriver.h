// Acting on a popup menu from a test: the menu runs its own loop, so the test
// looks for it from a timer. Looking every 10 ms until it shows (instead of
// once after a fixed delay) keeps the test right on a slow, loaded machine.
#pragma once

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <functional>
#include <utility>

// Calls act once, with the first popup menu that shows while this object lives.
class OnMenuShown {
 public:
  explicit OnMenuShown(std::function<void(QMenu*)> act) : m_act(std::move(act)) {
    m_poll.setInterval(10);
    QObject::connect(&m_poll, &QTimer::timeout, [this] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      if (!menu || !menu->isVisible()) return;
      m_poll.stop();
      m_act(menu);
    });
    m_poll.start();
  }

 private:
  std::function<void(QMenu*)> m_act;
  QTimer m_poll;
};
