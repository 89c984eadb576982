#pragma once
// Window messages between our widgets: a QEvent whose type is the message
// number, carrying wParam, lParam and a result. "Sent" is SendWinMessage on
// the UI thread (returns the receiver's result); "posted" is PostWinMessage,
// the only way a worker thread reaches a widget.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <cstdint>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// The program's own message numbers. All lie in Qt's user event range.
constexpr int WM_GEN_PREVIEW_CLOSED = 0x1105;
constexpr int WM_COMCTRL_DLG_CLOSED = 0x1107;
constexpr int WM_PROP_COMBO_CREATE = 0x11AD;
constexpr int WM_PROP_COMBO_SELECT = 0x11AE;
constexpr int WM_PROP_CHECK_CHANGED = 0x11AF;
constexpr int WM_PROP_DLG_BUTTON = 0x11B0;
constexpr int WM_COMCAP_DATA = 0x11CE;
constexpr int WM_ANALYSIS_VIEW_STATE = 0x14E4;
constexpr int WM_DATA_FILE_SAVED = 0x253F;
constexpr int WM_PLOT_RBUTTONDOWN = 0x291E;

static_assert(WM_GEN_PREVIEW_CLOSED >= QEvent::User && WM_PLOT_RBUTTONDOWN <= QEvent::MaxUser);

class WinMessage : public QEvent {
 public:
  WinMessage(int message, WPARAM wParam, LPARAM lParam)
      : QEvent(static_cast<QEvent::Type>(message)), wParam(wParam), lParam(lParam) {}

  int message() const { return static_cast<int>(type()); }

  WPARAM wParam;
  LPARAM lParam;
  LRESULT result = 0;
};

// Delivers the message synchronously (UI thread only) and returns its result.
inline LRESULT SendWinMessage(QObject* receiver, int message, WPARAM wParam = 0, LPARAM lParam = 0) {
  if (!receiver) return 0;
  WinMessage ev(message, wParam, lParam);
  QCoreApplication::sendEvent(receiver, &ev);
  return ev.result;
}

// Qt hands a posted event over under its own lock, which the thread
// sanitizer cannot see (Qt's mutexes are futexes in an uninstrumented
// library). The poster releases the event and the receiver acquires it, so
// that what the worker wrote before posting is seen as written before the
// receiver reads it, as it is.
inline void AnnounceHandOver([[maybe_unused]] const void* event) {
#if defined(__SANITIZE_THREAD__)
  __tsan_release(const_cast<void*>(event));
#endif
}

inline void TakeHandOver([[maybe_unused]] const void* event) {
#if defined(__SANITIZE_THREAD__)
  __tsan_acquire(const_cast<void*>(event));
#endif
}

// Queues the message to the receiver's thread; safe from any thread.
inline void PostWinMessage(QObject* receiver, int message, WPARAM wParam = 0, LPARAM lParam = 0) {
  if (!receiver) return;
  auto* ev = new WinMessage(message, wParam, lParam);
  AnnounceHandOver(ev);
  QCoreApplication::postEvent(receiver, ev);
}

// The WinMessage inside a QEvent, or null when the event is not one of ours.
inline WinMessage* AsWinMessage(QEvent* e) {
  TakeHandOver(e);
  return dynamic_cast<WinMessage*>(e);
}
