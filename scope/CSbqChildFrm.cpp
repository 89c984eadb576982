#include "scope/CSbqChildFrm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "framework/Document.h"

void CSbqChildFrm::closeEvent(QCloseEvent* e) {
  // The window stays until its document is closed, from the event loop
  // (the close may come from inside the sub-window's own handler).
  e->ignore();
  QPointer<CSbqChildFrm> self(this);
  QObject* context = GetMDIFrame() ? static_cast<QObject*>(GetMDIFrame()) : QCoreApplication::instance();
  QTimer::singleShot(0, context, [self] {
    if (!self) return;
    if (CDocument* doc = self->GetActiveDocument())
      doc->OnCloseDocument();
    else
      delete self.data();
  });
}
