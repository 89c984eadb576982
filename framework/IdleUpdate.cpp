/*
 * Runs every frame's command-update handlers each time the UI thread's event dispatcher is about
 * to block.
 */
#include "framework/IdleUpdate.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QPointer>
#include <vector>

#include "framework/FrameWnd.h"

void RunIdleUpdatePass() {
  static bool running = false;
  // Reentry guard, so a handler that runs the event loop cannot start a nested pass.
  if (running) return;
  running = true;
  // Held as QPointers, so frames destroyed by a handler during the pass are skipped.
  std::vector<QPointer<CFrameWnd>> frames;
  for (CFrameWnd* f : CFrameWnd::AllFrames()) frames.emplace_back(f);
  for (const QPointer<CFrameWnd>& f : frames)
    if (f) f->UpdateCommandActions();
  running = false;
}

void InstallIdleUpdatePass() {
  static bool installed = false;
  if (installed) return;
  QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
  // Without a dispatcher nothing is installed, and a later call can try again.
  if (!d) return;
  installed = true;
  QObject::connect(d, &QAbstractEventDispatcher::aboutToBlock, d, &RunIdleUpdatePass);
}
