/*
 * Adds auto-hide to the dock panes of a QMainWindow. There is one manager per frame, a direct
 * child found through findChild. Hiding a pane takes it out of the dock layout, strips its move
 * and float features, and puts a checkable button on a toolbar strip for its dock side. The pane's
 * area, features, size and a tab partner are saved in an entry. Clicking the button slides the
 * pane in as an overlay over the central widget. Moving focus elsewhere in the frame slides it
 * out. Toggling again restores the saved features and tab group and removes the button. Group
 * toggling hides or restores a whole tab group under one group number.
 */
#include "framework/AutoHide.h"

#include <QApplication>
#include <QDockWidget>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>
#include <vector>

AutoHideManager::AutoHideManager(QMainWindow* frame) : QObject(frame), m_frame(frame) {
  setObjectName(QStringLiteral("autoHideManager"));
  // qApp's focusChanged drives the slide-out. With this as context, the connection ends when the
  // manager is destroyed.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
}

AutoHideManager* AutoHideManager::EnableAutoHide(QMainWindow* frame) {
  if (!frame) return nullptr;
  // Calling this again returns the existing manager instead of creating a second one.
  if (auto* m = frame->findChild<AutoHideManager*>(QString(), Qt::FindDirectChildrenOnly)) return m;
  return new AutoHideManager(frame);
}

AutoHideManager* AutoHideManager::Of(const QWidget* pane) {
  // Only the nearest enclosing QMainWindow is searched. If that frame has no manager the result is
  // null, even if an outer frame has one.
  for (const QWidget* w = pane; w; w = w->parentWidget())
    if (auto* frame = qobject_cast<const QMainWindow*>(w))
      return frame->findChild<AutoHideManager*>(QString(), Qt::FindDirectChildrenOnly);
  return nullptr;
}

bool AutoHideManager::IsAutoHideMode(const QDockWidget* pane) const { return m_entries.count(pane) != 0; }

bool AutoHideManager::IsSlidIn(const QDockWidget* pane) const {
  auto it = m_entries.find(pane);
  return it != m_entries.end() && it->second.slidIn;
}

QToolButton* AutoHideManager::ButtonOf(const QDockWidget* pane) const {
  auto it = m_entries.find(pane);
  return it == m_entries.end() ? nullptr : it->second.button.data();
}

QToolBar* AutoHideManager::Strip(int dockArea) const {
  auto it = m_strips.find(dockArea);
  return it == m_strips.end() ? nullptr : it->second;
}

QToolBar* AutoHideManager::StripFor(int dockArea) {
  if (QToolBar* s = Strip(dockArea)) return s;
  // Each dock area maps to the toolbar side of the same name; any other value falls back to the
  // left.
  Qt::ToolBarArea side = Qt::LeftToolBarArea;
  if (dockArea == Qt::RightDockWidgetArea) side = Qt::RightToolBarArea;
  if (dockArea == Qt::TopDockWidgetArea) side = Qt::TopToolBarArea;
  if (dockArea == Qt::BottomDockWidgetArea) side = Qt::BottomToolBarArea;
  auto* strip = new QToolBar(m_frame);
  strip->setObjectName(QStringLiteral("autoHideStrip%1").arg(dockArea));
  strip->setMovable(false);
  strip->setFloatable(false);
  // The view action is hidden, so the strip cannot be switched on or off from the frame's toolbar
  // menu.
  strip->toggleViewAction()->setVisible(false);
  m_frame->addToolBar(side, strip);
  // A new strip starts hidden and is shown only once a button is added.
  strip->hide();
  m_strips[dockArea] = strip;
  return strip;
}

bool AutoHideManager::ToggleAutoHide(QDockWidget* pane) {
  if (!pane) return false;
  auto it = m_entries.find(pane);
  if (it != m_entries.end()) {
    // Back into the dock, in the old tab group when it is still docked.
    Entry e = it->second;
    m_entries.erase(it);
    QToolBar* strip = Strip(e.area);
    if (strip && e.buttonAction) {
      strip->removeAction(e.buttonAction);
      delete e.buttonAction;
      // The strip hides once its last button is gone.
      if (strip->actions().isEmpty()) strip->hide();
    }
    pane->hide();
    pane->setFeatures(QDockWidget::DockWidgetFeatures(e.features));
    QDockWidget* partner = e.tabPartner.data();
    // The partner is used only if it still exists, is not auto-hidden itself, and is docked and
    // not floating; otherwise the pane goes back into its saved area alone.
    if (partner && !IsAutoHideMode(partner) && !partner->isFloating() &&
        m_frame->dockWidgetArea(partner) != Qt::NoDockWidgetArea)
      m_frame->tabifyDockWidget(partner, pane);
    else
      m_frame->addDockWidget(Qt::DockWidgetArea(e.area), pane);
    pane->show();
    return true;
  }
  if (pane->isFloating()) return false;
  Qt::DockWidgetArea area = m_frame->dockWidgetArea(pane);
  // A pane that is not docked is placed on the left strip.
  if (area == Qt::NoDockWidgetArea) area = Qt::LeftDockWidgetArea;
  Entry e;
  e.area = area;
  e.features = static_cast<int>(pane->features());
  // A size of 20 or less is not saved, so the entry keeps its default width or height.
  if (pane->width() > 20) e.width = pane->width();
  if (pane->height() > 20) e.height = pane->height();
  // The first tabified sibling that is not auto-hidden is remembered, so the pane can later rejoin
  // that tab group.
  for (QDockWidget* other : m_frame->tabifiedDockWidgets(pane))
    if (!IsAutoHideMode(other)) {
      e.tabPartner = other;
      break;
    }
  m_frame->removeDockWidget(pane);  // hides it
  // While auto-hidden it is an overlay: it cannot be dragged or floated.
  pane->setFeatures(pane->features() & ~(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable));
  QToolBar* strip = StripFor(area);
  auto* button = new QToolButton(strip);
  button->setObjectName(QStringLiteral("autoHideButton_") + pane->objectName());
  button->setText(pane->windowTitle());
  button->setCheckable(true);
  button->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // A QPointer is captured because the button's click can come after the pane has been destroyed.
  connect(button, &QToolButton::clicked, this, [this, p = QPointer<QDockWidget>(pane)] {
    if (!p) return;
    if (IsSlidIn(p))
      SlideOut(p);
    else
      SlideIn(p);
  });
  // Each auto-hidden pane gets a fresh group number; ToggleAutoHideGroup then gives its siblings
  // the same number.
  e.group = m_nextGroup++;
  e.button = button;
  e.buttonAction = strip->addWidget(button);
  strip->show();
  connect(pane, &QObject::destroyed, this, [this](QObject* o) { m_entries.erase(o); });
  m_entries[pane] = e;
  return true;
}

bool AutoHideManager::ToggleAutoHideGroup(QDockWidget* pane) {
  if (!pane) return false;
  auto it = m_entries.find(pane);
  if (it != m_entries.end()) {
    const int group = it->second.group;
    std::vector<QDockWidget*> members;
    for (auto& [key, e] : m_entries)
      if (e.group == group) members.push_back(const_cast<QDockWidget*>(static_cast<const QDockWidget*>(key)));
    for (QDockWidget* m : members) ToggleAutoHide(m);
    return true;
  }
  std::vector<QDockWidget*> siblings;
  // The siblings are read before the pane is removed from the dock, because afterwards
  // tabifiedDockWidgets(pane) no longer lists them. Hidden tabs are skipped.
  for (QDockWidget* other : m_frame->tabifiedDockWidgets(pane))
    if (other->isVisible() && !IsAutoHideMode(other)) siblings.push_back(other);
  if (!ToggleAutoHide(pane)) return false;
  const int group = m_entries.at(pane).group;
  for (QDockWidget* other : siblings)
    if (ToggleAutoHide(other)) {
      m_entries.at(other).group = group;
      // Each sibling joins the pane's group and takes the pane as its partner, so a sibling
      // restored after the pane goes back into the pane's tab group.
      m_entries.at(other).tabPartner = pane;
    }
  return true;
}

void AutoHideManager::PlaceOverlay(QDockWidget* pane) {
  const Entry& e = m_entries.at(pane);
  QRect c = m_frame->centralWidget() ? m_frame->centralWidget()->geometry() : m_frame->rect();
  QRect r = c;
  // The overlay spans the central area on the pane's side and is clamped to it. For example, a
  // central width of 800 and a saved width of 300 on the right gives x from 500 to 799.
  if (e.area == Qt::LeftDockWidgetArea) r.setWidth(std::min(e.width, c.width()));
  if (e.area == Qt::RightDockWidgetArea) r.setLeft(c.right() + 1 - std::min(e.width, c.width()));
  if (e.area == Qt::TopDockWidgetArea) r.setHeight(std::min(e.height, c.height()));
  if (e.area == Qt::BottomDockWidgetArea) r.setTop(c.bottom() + 1 - std::min(e.height, c.height()));
  pane->setGeometry(r);
}

void AutoHideManager::SlideIn(QDockWidget* pane) {
  auto it = m_entries.find(pane);
  // A pane that is already slid in is not moved again.
  if (it == m_entries.end() || it->second.slidIn) return;
  PlaceOverlay(pane);
  it->second.slidIn = true;
  if (it->second.button) it->second.button->setChecked(true);
  pane->show();
  // raise puts the overlay above the central widget.
  pane->raise();
}

void AutoHideManager::SlideOut(QDockWidget* pane) {
  auto it = m_entries.find(pane);
  if (it == m_entries.end()) return;
  it->second.slidIn = false;
  if (it->second.button) it->second.button->setChecked(false);
  pane->hide();
}

void AutoHideManager::OnFocusChanged(QWidget* now) {
  // A slid-in pane slides out when the focus goes elsewhere in the frame.
  if (!now) return;
  for (auto& [key, e] : m_entries) {
    auto* pane = const_cast<QDockWidget*>(static_cast<const QDockWidget*>(key));
    // Focus inside the pane, on the pane itself, or on its button keeps the pane open; a click on
    // the button is then handled by the button's own toggle.
    if (!e.slidIn || pane->isAncestorOf(now) || now == pane || now == e.button) continue;
    // Focus that moves to another window leaves the pane open; SlideOut does not erase entries, so
    // the loop stays valid.
    if (m_frame->isAncestorOf(now)) SlideOut(pane);
  }
}
