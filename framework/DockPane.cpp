/*
 * Gives a dock widget a separate client widget whose paint, resize and right-click events are
 * forwarded to the pane's virtual handlers, while right-clicks on the caption reach the pane
 * itself. Create sets the caption, parent, id and object name, runs OnCreate and then sends a
 * first OnSize; resize events before that are not forwarded. Window messages arriving as events go
 * to OnWinMessage and are always reported as handled.
 */
#include "framework/DockPane.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QResizeEvent>

class DockPane::ClientArea : public QWidget {
 public:
  explicit ClientArea(DockPane* pane) : QWidget(pane), m_pane(pane) {}

 protected:
  void paintEvent(QPaintEvent* e) override {
    QPainter p(this);
    p.setClipRect(e->rect());
    m_pane->OnPaint(p, e->rect());
  }
  void resizeEvent(QResizeEvent* e) override {
    QWidget::resizeEvent(e);
    if (m_pane->m_created) m_pane->OnSize(e->size().width(), e->size().height());
  }
  void contextMenuEvent(QContextMenuEvent* e) override {
    // Accepting stops the event here; an ignored context-menu event is passed on by Qt to the
    // parent widget.
    if (m_pane->OnContextMenu(e->globalPos()))
      e->accept();
    else
      e->ignore();
  }

 private:
  DockPane* m_pane;
};

DockPane::DockPane(QWidget* parent) : QDockWidget(parent), m_client(new ClientArea(this)) {
  setWidget(m_client);
}

DockPane::~DockPane() = default;

bool DockPane::Create(const QString& title, QWidget* parent, int id) {
  // A second call leaves the pane as it is and reports success.
  if (m_created) return true;
  setWindowTitle(title);
  if (parent && parentWidget() != parent) setParent(parent);
  m_id = id;
  // The object name follows the id, so id 7 gives "pane7"; QMainWindow state saving tells dock
  // widgets apart by it.
  setObjectName(QStringLiteral("pane%1").arg(id));
  if (OnCreate() == -1) return false;
  m_created = true;
  OnSize(m_client->width(), m_client->height());
  return true;
}

QRect DockPane::GetClientRect() const { return QRect(QPoint(0, 0), m_client->size()); }

void DockPane::DestroyWindow() {
  // OnDestroy runs at most once; the widget is only hidden, not deleted.
  if (m_destroyed) return;
  m_destroyed = true;
  OnDestroy();
  hide();
}

void DockPane::OnPaint(QPainter& painter, const QRect& paintBox) {
  painter.fillRect(paintBox, palette().color(QPalette::Window));
}

bool DockPane::event(QEvent* e) {
  if (WinMessage* m = AsWinMessage(e)) {
    OnWinMessage(*m);
    return true;
  }
  return QDockWidget::event(e);
}

void DockPane::contextMenuEvent(QContextMenuEvent* e) {
  // Only the caption gets here: the client area handles its own.
  OnShowControlBarMenu(e->globalPos());
  e->accept();
}
