/*
 * A dock pane showing a source list at the top and, below it, the property set chosen there, which
 * fills the rest of the client area. SwitchSet replaces the set through a factory. Grid
 * notifications are passed to the current set through Forward, which counts the calls in progress.
 * If a set is dropped while one of its own handlers is running, it is kept in a retired list and
 * destroyed from the event loop. The pane also builds and runs its float, dock, auto-hide and hide
 * menu.
 */
#include "app/CAbsPropertyCtrl.h"

#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSignalBlocker>
#include <algorithm>

#include "framework/AutoHide.h"
#include "framework/VisualLook.h"
#include "framework/WinApp.h"

// The pane gets OnSourceDropDown just before the popup opens, so it can refill the entries first.
class CAbsPropertyCtrl::SourceListBox : public QComboBox {
 public:
  SourceListBox(CAbsPropertyCtrl* pane, QWidget* parent) : QComboBox(parent), m_pane(pane) {}
  void showPopup() override {
    m_pane->OnSourceDropDown();
    QComboBox::showPopup();
  }

 private:
  CAbsPropertyCtrl* m_pane;
};

CAbsPropertyCtrl::CAbsPropertyCtrl(QWidget* parent) : DockPane(parent) {}

// The retired sets are flushed here as well, because a queued flush may not have run yet.
CAbsPropertyCtrl::~CAbsPropertyCtrl() {
  if (m_pCurrentSet) {
    m_pCurrentSet->DestroyWindow();
    delete m_pCurrentSet;
    m_pCurrentSet = nullptr;
  }
  FlushRetired();
}

int CAbsPropertyCtrl::OnCreate() {
  // Starts with zero width and its natural height; OnSize gives it the pane's width.
  auto* list = new SourceListBox(this, Client());
  list->setObjectName(QStringLiteral("sourceList442"));
  list->setEditable(false);
  list->setGeometry(0, 0, 0, list->sizeHint().height());
  list->show();
  m_wndSourceList = list;
  // activated fires only on a user choice, so setting the index in code does not switch sets.
  QObject::connect(list, qOverload<int>(&QComboBox::activated), this, [this](int) { OnSourceSelect(); });
  return 0;
}

int CAbsPropertyCtrl::ListHeight() const {
  return m_wndSourceList ? m_wndSourceList->height() : 0;
}

// The grid lies below the list with a one-pixel margin: a 200x300 client area and a list 24 high
// give (1, 25, 198, 274).
QRect CAbsPropertyCtrl::GridRect() const {
  const QRect c = GetClientRect();
  const int h = ListHeight();
  return QRect(c.left() + 1, c.top() + h + 1, std::max(0, c.width() - 2), std::max(0, c.height() - h - 2));
}

void CAbsPropertyCtrl::OnSize(int, int) {
  if (!m_wndSourceList) return;
  const QRect c = GetClientRect();
  // Takes the larger of the current and the hinted height, so the list is never made shorter than
  // its hint.
  const int h = std::max(m_wndSourceList->height(), m_wndSourceList->sizeHint().height());
  m_wndSourceList->setGeometry(c.left() + 1, c.top() + 1, std::max(0, c.width() - 2), h);
  if (m_pCurrentSet) {
    const QRect g = GridRect();
    m_pCurrentSet->MoveWindow(g.x(), g.y(), g.width(), g.height());
  }
}

void CAbsPropertyCtrl::OnSourceSelect() {
  if (!m_wndSourceList) return;
  // The list keeps its closed height here: its drop-down part opens on its own
  // (showing up to 200 pixels of entries).
  const QRect c = GetClientRect();
  // With a hint of 24 pixels, 200 / 24 gives 8 visible entries; the inner max stops a division by
  // zero and the outer one keeps at least one entry.
  m_wndSourceList->setMaxVisibleItems(std::max(1, 200 / std::max(1, m_wndSourceList->sizeHint().height())));
  m_wndSourceList->setGeometry(c.left() + 1, c.top() + 1, std::max(0, c.width() - 2), ListHeight());
  if (m_pCurrentSet) {
    const QRect g = GridRect();
    m_pCurrentSet->SetWindowPos(nullptr, g.x(), g.y(), g.width(), g.height(), SWP_NOACTIVATE | SWP_NOZORDER);
  }
}

void CAbsPropertyCtrl::PaintPaneBackground(DockPane* pane, QPainter& painter, const QRect& paintBox) {
  // Clipped to the pane's client area so the frame outside it is left alone.
  painter.fillRect(paintBox.intersected(pane->GetClientRect()), PaneBackground());
}

void CAbsPropertyCtrl::OnPaint(QPainter& painter, const QRect& paintBox) { PaintPaneBackground(this, painter, paintBox); }

QMenu* CAbsPropertyCtrl::CreatePaneMenu(DockPane* pane) {
  // Returns null when there is no context menu manager, or when the pane can neither float nor
  // dock. The caller owns the menu.
  if (!pane || !AfxGetApp() || !AfxGetApp()->GetContextMenuManager()) return nullptr;
  const bool canFloat = pane->features().testFlag(QDockWidget::DockWidgetFloatable);
  const bool canDock = pane->allowedAreas() != Qt::NoDockWidgetArea;
  if (!canFloat && !canDock) return nullptr;
  AutoHideManager* autoHide = AutoHideManager::Of(pane);
  const bool autoHidden = autoHide && autoHide->IsAutoHideMode(pane);
  const bool floating = pane->isFloating();

  auto* menu = new QMenu(pane);
  auto add = [menu](const char* text, int choice) {
    QAction* a = menu->addAction(QString::fromUtf8(text));
    // Each item carries its choice, which ShowPaneMenu reads back from the chosen action.
    a->setData(choice);
    a->setCheckable(true);
    return a;
  };
  QAction* floatItem = add("浮动", PaneMenuFloat);
  QAction* dockItem = add("停靠", PaneMenuDock);
  QAction* autoHideItem = add("自动隐藏", PaneMenuAutoHide);
  QAction* hideItem = add("隐藏", PaneMenuHide);
  // Panes are never tabbed MDI documents here, so that case greys nothing.
  floatItem->setEnabled(canFloat && !autoHidden);
  autoHideItem->setEnabled(autoHide && !floating);
  dockItem->setEnabled(canDock && !autoHidden);
  hideItem->setEnabled(pane->features().testFlag(QDockWidget::DockWidgetClosable) && !autoHidden);
  autoHideItem->setChecked(autoHidden);
  floatItem->setChecked(floating);
  dockItem->setChecked(!floating && !autoHidden);
  return menu;
}

void CAbsPropertyCtrl::DoPaneMenuChoice(DockPane* pane, int choice) {
  if (!pane) return;
  switch (choice) {
    // PaneMenuNone and unknown values fall to the default case and do nothing.
    case PaneMenuHide: pane->hide(); break;
    case PaneMenuAutoHide:
      if (AutoHideManager* a = AutoHideManager::Of(pane)) a->ToggleAutoHideGroup(pane);
      break;
    case PaneMenuDock:
      if (pane->isFloating()) pane->setFloating(false);  // back at its last docked place
      break;
    case PaneMenuFloat:
      if (!pane->isFloating()) pane->setFloating(true);  // out of its tab group, at its last floating place
      break;
    default: break;
  }
}

bool CAbsPropertyCtrl::ShowPaneMenu(DockPane* pane, const QPoint& globalPos) {
  std::unique_ptr<QMenu> menu(CreatePaneMenu(pane));
  if (!menu) return false;
  // The pane may be destroyed while the modal menu runs, so the choice is applied only if it still
  // exists.
  QPointer<DockPane> guard(pane);
  QAction* chosen = menu->exec(globalPos);
  const int choice = chosen ? chosen->data().toInt() : PaneMenuNone;
  menu.reset();
  if (guard) DoPaneMenuChoice(guard, choice);
  return true;
}

void CAbsPropertyCtrl::OnShowControlBarMenu(const QPoint& globalPos) { ShowPaneMenu(this, globalPos); }

void CAbsPropertyCtrl::OnDestroy() {
  // Only the window is destroyed here; the set object is deleted in the destructor.
  if (m_pCurrentSet) m_pCurrentSet->DestroyWindow();
}

void CAbsPropertyCtrl::DropSet() {
  if (!m_pCurrentSet) return;
  std::unique_ptr<CAbstProperty> old(m_pCurrentSet);
  m_pCurrentSet = nullptr;
  // A depth of zero means no handler of the old set is running, so it can be deleted now.
  if (m_noticeDepth == 0) {
    old->DestroyWindow();
    return;  // deleted here
  }
  // The old set's grid is still on the call stack: destroy it from the event loop.
  m_retired.push_back(std::move(old));
  // Only one flush is queued, however many sets retire before it runs.
  if (!m_flushQueued) {
    m_flushQueued = true;
    QMetaObject::invokeMethod(this, [this] { FlushRetired(); }, Qt::QueuedConnection);
  }
}

void CAbsPropertyCtrl::FlushRetired() {
  m_flushQueued = false;
  // The list is moved out first, so any set retired while these windows are destroyed lands in a
  // fresh list.
  auto retired = std::move(m_retired);
  m_retired.clear();
  for (auto& set : retired) set->DestroyWindow();
  retired.clear();
}

void CAbsPropertyCtrl::SetCurrentSet(CAbstProperty* set) {
  // Taking ownership of the current pointer again would make DropSet delete it, so that case
  // returns early.
  if (set == m_pCurrentSet) return;
  DropSet();
  m_pCurrentSet = set;
}

bool CAbsPropertyCtrl::SwitchSet(int index, const std::function<CAbstProperty*()>& factory) {
  // Choosing the shown source again changes nothing.
  if (index == m_nSourceIndex && m_pCurrentSet) return true;
  // A set that refuses to close keeps its place. The list goes back to the old index with its
  // signals blocked, and false is returned.
  if (m_pCurrentSet && !m_pCurrentSet->CanClose()) {
    if (m_wndSourceList) {
      const QSignalBlocker block(m_wndSourceList);
      m_wndSourceList->setCurrentIndex(m_nSourceIndex);
    }
    return false;
  }
  DropSet();
  m_nSourceIndex = index;
  // A null factory or a null result leaves the pane without a set, but the new index is still
  // recorded and true is returned.
  CAbstProperty* set = factory ? factory() : nullptr;
  if (set && set->Create(this) == -1) {
    // A set without its grid is of no use: drop it rather than keep it.
    set->DestroyWindow();
    delete set;
    set = nullptr;
  }
  m_pCurrentSet = set;
  // Lays out the list and places the new grid.
  OnSourceSelect();
  return true;
}

template <typename F>
LRESULT CAbsPropertyCtrl::Forward(F call) {
  if (!m_pCurrentSet) return 0;
  // While the depth is above zero, DropSet only retires the current set instead of deleting it
  // under the running handler.
  ++m_noticeDepth;
  const LRESULT r = call(m_pCurrentSet);
  --m_noticeDepth;
  return r;
}

LRESULT CAbsPropertyCtrl::OnGridPropertyChanged(WPARAM w, LPARAM l) {
  return Forward([&](CAbstProperty* s) { return s->OnPropertyChanged(w, l); });
}
LRESULT CAbsPropertyCtrl::OnPropCheckChanged(WPARAM w, LPARAM l) {
  return Forward([&](CAbstProperty* s) { return s->OnCheckBoxChanged(w, l); });
}
LRESULT CAbsPropertyCtrl::OnPropDlgButton(WPARAM w, LPARAM l) {
  return Forward([&](CAbstProperty* s) { return s->OnDlgButton(w, l); });
}
LRESULT CAbsPropertyCtrl::OnComCtrlDlgClosed(WPARAM w, LPARAM l) {
  return Forward([&](CAbstProperty* s) { return s->OnComCtrlDlgClosed(w, l); });
}
LRESULT CAbsPropertyCtrl::OnPropComboCreate(WPARAM w, LPARAM l) {
  return Forward([&](CAbstProperty* s) { return s->OnComboCreate(w, l); });
}
LRESULT CAbsPropertyCtrl::OnPropComboSelect(WPARAM w, LPARAM l) {
  return Forward([&](CAbstProperty* s) { return s->OnComboSelect(w, l); });
}

// Returns false for any other message, so the caller handles it further; every message handled
// here stores its result in m.result.
bool CAbsPropertyCtrl::OnWinMessage(WinMessage& m) {
  const int id = m.message();
  if (id == PropertyChangedMessage())
    m.result = OnGridPropertyChanged(m.wParam, m.lParam);
  else if (id == WM_PROP_CHECK_CHANGED)
    m.result = OnPropCheckChanged(m.wParam, m.lParam);
  else if (id == WM_PROP_DLG_BUTTON)
    m.result = OnPropDlgButton(m.wParam, m.lParam);
  else if (id == WM_COMCTRL_DLG_CLOSED)
    m.result = OnComCtrlDlgClosed(m.wParam, m.lParam);
  else if (id == WM_PROP_COMBO_CREATE)
    m.result = OnPropComboCreate(m.wParam, m.lParam);
  else if (id == WM_PROP_COMBO_SELECT)
    m.result = OnPropComboSelect(m.wParam, m.lParam);
  else
    return false;
  return true;
}
