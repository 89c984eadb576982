#pragma once
// An owner window for grid tests: records every window message it receives
// and can run a handler inside the notice.

#include <QObject>
#include <functional>
#include <vector>

#include "framework/WinMessage.h"

class PropertyGridTestOwner : public QObject {
 public:
  struct Msg {
    int message;
    WPARAM wParam;
    LPARAM lParam;
  };
  std::vector<Msg> messages;
  std::function<LRESULT(WinMessage&)> handler;

  int Count(int message) const {
    int n = 0;
    for (const Msg& m : messages) n += m.message == message;
    return n;
  }

 protected:
  bool event(QEvent* e) override {
    if (WinMessage* m = AsWinMessage(e)) {
      messages.push_back({m->message(), m->wParam, m->lParam});
      if (handler) m->result = handler(*m);
      return true;
    }
    return QObject::event(e);
  }
};
