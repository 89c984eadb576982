/*
 * Implements frames and MDI tabs on Qt widgets. Each CFrameWnd registers itself in a shared list
 * walked by the idle update pass, and it wraps menu and toolbar items in QActions tagged with a
 * command id. Triggering one routes the command through OnCmdMsg (view, frame, application), and
 * UpdateCommandActions refreshes their state. A CMDIFrameWnd keeps its child frames in one vector
 * matching the order of its tab bar and stacked widget. User switches go through MDIActivateTab,
 * which asks OnChangingActiveTab first; SetCurrent then swaps the page, tab, active view and menu.
 */
#include "framework/FrameWnd.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

#include "framework/CommandIcons.h"
#include "framework/Document.h"
#include "framework/View.h"
#include "framework/WinApp.h"
#include "resources/Resources.h"

namespace {
// Dynamic QAction property that stores the command id; AddCommandAction writes it and CommandIdOf
// reads it back.
const char* const kCommandIdProperty = "qvCommandId";
// Every constructed CFrameWnd until its destructor runs, in construction order.
std::vector<CFrameWnd*> g_frames;
}  // namespace

int CommandIdOf(const QAction* action) {
  if (!action) return 0;
  bool ok = false;
  int id = action->property(kCommandIdProperty).toInt(&ok);
  // An action without the property, or with one that does not convert to int, gives 0.
  return ok ? id : 0;
}

// ---- CFrameWnd

CFrameWnd::CFrameWnd(QWidget* parent) : QMainWindow(parent) { g_frames.push_back(this); }

CFrameWnd::~CFrameWnd() {
  g_frames.erase(std::remove(g_frames.begin(), g_frames.end(), this), g_frames.end());
  // Clears the application's main-window pointer so it does not keep a destroyed frame.
  if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) app->m_pMainWnd = nullptr;
}

const std::vector<CFrameWnd*>& CFrameWnd::AllFrames() { return g_frames; }

void CFrameWnd::SetActiveView(CView* view) { m_pActiveView = view; }

QAction* CFrameWnd::AddCommandAction(int id, const QString& text) {
  auto* a = new QAction(text, this);
  a->setProperty(kCommandIdProperty, id);
  // The id is captured by value, so the action always routes the command it was made for.
  connect(a, &QAction::triggered, this, [this, id] { ExecuteCommand(id); });
  // m_actions holds QPointers: actions deleted with their menu or bar turn null and are pruned
  // here before the new one is added, so the list does not grow across menu reloads.
  m_actions.erase(std::remove_if(m_actions.begin(), m_actions.end(), [](const QPointer<QAction>& p) { return !p; }),
                  m_actions.end());
  m_actions.emplace_back(a);
  return a;
}

void CFrameWnd::BuildMenu(QMenu* menu, const std::vector<MenuItemDef>& items) {
  for (const MenuItemDef& it : items) {
    if (it.IsSeparator()) {
      menu->addSeparator();
    } else if (it.IsSubMenu()) {
      BuildMenu(menu->addMenu(QString::fromStdString(it.text)), it.items);
    } else if (it.id > 0) {
      QAction* a = AddCommandAction(it.id, QString::fromStdString(it.text));
      // Reparented to the menu so the action is deleted with it, after which its QPointer in
      // m_actions turns null.
      a->setParent(menu);
      menu->addAction(a);
    }
  }
  // The update pass also runs before a menu shows.
  connect(menu, &QMenu::aboutToShow, this, [this] { UpdateCommandActions(); });
}

bool CFrameWnd::LoadMenuBar(int menuId) {
  const MenuDef* def = FindMenuResource(menuId);
  if (!def) return false;
  QMenuBar* bar = new QMenuBar(this);
  for (const MenuItemDef& top : def->items) {
    if (top.IsSubMenu())
      BuildMenu(bar->addMenu(QString::fromStdString(top.text)), top.items);
    else if (top.id > 0)
      bar->addAction(AddCommandAction(top.id, QString::fromStdString(top.text)));
  }
  setMenuBar(bar);  // deletes the previous bar and its actions
  return true;
}

QToolBar* CFrameWnd::CreateToolBar(int id, const QString& title) {
  const ToolBarDef* def = FindToolBarResource(id);
  if (!def) return nullptr;
  auto* tb = new QToolBar(title, this);
  // The object name follows the id (id 3 gives "toolbar3"), which QMainWindow state saving uses to
  // tell toolbars apart.
  tb->setObjectName(QStringLiteral("toolbar%1").arg(id));
  tb->setIconSize(kToolBarIconSize);
  for (int cmd : def->commands) {
    // A command of 0 in the resource marks a separator.
    if (cmd == 0) {
      tb->addSeparator();
      continue;
    }
    QString text = QString::fromStdString(CommandText(cmd));
    // Falls back to the id as text, e.g. "42", when the command has no text.
    QAction* a = AddCommandAction(cmd, text.isEmpty() ? QString::number(cmd) : text);
    a->setParent(tb);
    SetCommandImage(a, cmd);
    tb->addAction(a);
  }
  addToolBar(tb);
  return tb;
}

void CFrameWnd::UpdateCommandActions() {
  for (const QPointer<QAction>& p : m_actions) {
    QAction* a = p.data();
    if (!a) continue;
    CCmdUI ui(CommandIdOf(a));
    // Seeded with the current check state, so a handler that leaves it alone changes nothing.
    ui.m_checked = a->isChecked();
    UpdateCommand(this, &ui);
    // Only real changes are applied, so an idle pass that changes nothing
    // posts nothing and the event loop goes back to sleep.
    if (a->isEnabled() != ui.m_enabled) a->setEnabled(ui.m_enabled);
    // A handler that checks the item makes the action checkable; this pass never turns
    // checkability off again.
    if (ui.m_checked && !a->isCheckable()) a->setCheckable(true);
    if (a->isCheckable() && a->isChecked() != ui.m_checked) a->setChecked(ui.m_checked);
    // Text is replaced only when a handler set text (m_hasText) that differs from the current one.
    if (ui.m_hasText && a->text() != QString::fromStdString(ui.m_text)) a->setText(QString::fromStdString(ui.m_text));
  }
}

// A null CCmdUI means execution, while the update pass passes a CCmdUI to query state.
bool CFrameWnd::ExecuteCommand(int id) { return OnCmdMsg(id, nullptr); }

bool CFrameWnd::OnCmdMsg(int id, CCmdUI* pCmdUI) {
  // The active view gets the first chance and passes the command on to its document and template.
  if (CView* v = GetActiveView(); v && v->OnCmdMsg(id, pCmdUI)) return true;
  if (HandleOwnCommand(id, pCmdUI)) return true;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(id, pCmdUI);
}

void CFrameWnd::closeEvent(QCloseEvent* e) {
  // The base handler decides acceptance; quitting follows only an accepted close of the
  // application's main window.
  QMainWindow::closeEvent(e);
  // Closing the application's main window ends the message loop.
  if (e->isAccepted())
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) QCoreApplication::quit();
}

bool CFrameWnd::event(QEvent* e) {
  if (WinMessage* m = AsWinMessage(e)) {
    // Every window message counts as handled here, and other events go to QMainWindow.
    OnWinMessage(m);
    return true;
  }
  return QMainWindow::event(e);
}

// ---- CMDITabBar

CMDITabBar::CMDITabBar(CMDIFrameWnd* frame) : QTabBar(frame), m_frame(frame) {
  setMovable(false);
  setTabsClosable(false);
  setFocusPolicy(Qt::NoFocus);
  setExpanding(false);
  // The frame sets the current tab with this bar's signals blocked, so a
  // change that arrives here came from outside (an accessibility tool
  // pressing a tab): it goes through the veto like a click.
  connect(this, &QTabBar::currentChanged, this, [this](int index) {
    // Compares against the frame's active child, not the previous index: a change that matches it
    // is an echo and stops here.
    const int active = m_frame->TabIndexOf(m_frame->MDIGetActive());
    if (index == active) return;
    if (active >= 0) {
      QSignalBlocker block(this);
      // Snaps back to the active tab with signals blocked, so no recursion follows; if the veto
      // allows the switch, SetCurrent moves the tab again.
      setCurrentIndex(active);
    }
    if (index >= 0) m_frame->MDIActivateTab(index);
  });
}

void CMDITabBar::mousePressEvent(QMouseEvent* e) {
  // Only a left click on a non-current tab activates, and the base handler never runs, so the bar
  // never switches tabs on its own.
  if (e->button() != Qt::LeftButton) return;
  int index = tabAt(e->position().toPoint());
  if (index >= 0 && index != currentIndex()) m_frame->MDIActivateTab(index);
}

void CMDITabBar::wheelEvent(QWheelEvent* e) {
  // The wheel steps to the neighbouring tab, through the veto like a click.
  const int dy = e->angleDelta().y() != 0 ? e->angleDelta().y() : e->angleDelta().x();
  const int n = count();
  if (dy == 0 || n < 2) {
    e->ignore();
    return;
  }
  const int cur = currentIndex();
  // A positive delta goes to the tab on the left; at either end nothing happens, yet the event is
  // still accepted. With 3 tabs and tab 0 current, scrolling up targets -1 and stays put.
  const int target = dy > 0 ? cur - 1 : cur + 1;
  if (target >= 0 && target < n) m_frame->MDIActivateTab(target);
  e->accept();
}

// Ignored so keys cannot change tabs past the veto; Qt passes the key on to the parent.
void CMDITabBar::keyPressEvent(QKeyEvent* e) { e->ignore(); }

// ---- CMDIChildWnd

CMDIChildWnd::CMDIChildWnd() {
  auto* lay = new QVBoxLayout(this);
  // SetView relies on this layout to place the view edge to edge.
  lay->setContentsMargins(0, 0, 0, 0);
}

CMDIChildWnd::~CMDIChildWnd() {
  // The view goes first, while this frame is still whole.
  delete m_pView;
  // Then leaves the MDI frame, which drops its tab and may activate a neighbour.
  if (m_pMDIFrame) m_pMDIFrame->RemoveChild(this);
}

void CMDIChildWnd::SetView(CView* view) {
  if (m_pView == view) return;
  // The old view is deleted, so a frame holds at most one view; setting the same view again does
  // nothing.
  delete m_pView;
  m_pView = view;
  // Null only clears the frame, adding no widget.
  if (view) layout()->addWidget(view);
}

void CMDIChildWnd::ViewDestroyed(CView* view) {
  if (m_pView == view) m_pView = nullptr;
}

CDocument* CMDIChildWnd::GetActiveDocument() const { return m_pView ? m_pView->GetDocument() : nullptr; }

void CMDIChildWnd::ActivateFrame(int) {
  // Does nothing without an MDI frame; with one it goes through the veto and may be refused.
  if (m_pMDIFrame) m_pMDIFrame->MDIActivate(this);
}

void CMDIChildWnd::OnUpdateFrameTitle() {
  CDocument* doc = GetActiveDocument();
  QString title = doc ? doc->GetTitle() : QString();
  setWindowTitle(title);
  if (m_pMDIFrame) {
    int i = m_pMDIFrame->TabIndexOf(this);
    // The tab text is updated only while the frame still lists this child.
    if (i >= 0) m_pMDIFrame->GetTabBar()->setTabText(i, title);
  }
}

bool CMDIChildWnd::OnCmdMsg(int id, CCmdUI* pCmdUI) {
  // No application fallback here: the MDI frame's routing adds that after this child.
  if (m_pView && m_pView->OnCmdMsg(id, pCmdUI)) return true;
  return HandleOwnCommand(id, pCmdUI);
}

// ---- CMDIFrameWnd

CMDIFrameWnd::CMDIFrameWnd(QWidget* parent) : CFrameWnd(parent) {
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("mdiClient"));
  auto* lay = new QVBoxLayout(client);
  lay->setContentsMargins(0, 0, 0, 0);
  lay->setSpacing(0);
  m_tabs = new CMDITabBar(this);
  m_stack = new QStackedWidget(client);
  lay->addWidget(m_tabs);
  // The stretch factor 1 gives the pages all spare height below the tab bar.
  lay->addWidget(m_stack, 1);
  setCentralWidget(client);
}

CMDIFrameWnd::~CMDIFrameWnd() {
  // Child frames go while this frame is still whole.
  std::vector<CMDIChildWnd*> children = m_children;
  // Iterates a copy because each child's destructor calls RemoveChild, which erases from
  // m_children.
  for (CMDIChildWnd* c : children) delete c;
}

void CMDIFrameWnd::MDIAddChild(CMDIChildWnd* child) {
  // A child already listed is ignored, so each child has exactly one tab.
  if (!child || TabIndexOf(child) >= 0) return;
  child->m_pMDIFrame = this;
  m_children.push_back(child);
  m_stack->addWidget(child);
  CDocument* doc = child->GetActiveDocument();
  {
    // Signals are blocked so adding a tab cannot reach the bar's currentChanged handler and start
    // an activation.
    QSignalBlocker block(m_tabs);
    m_tabs->addTab(doc ? doc->GetTitle() : QString());
  }
  // Only the first child is activated; later ones just get a tab.
  if (m_children.size() == 1) SetCurrent(0);
}

void CMDIFrameWnd::RemoveChild(CMDIChildWnd* child) {
  int i = TabIndexOf(child);
  if (i < 0) return;
  // One index i serves the vector, the stack and the tab bar because all three are kept in the
  // same order.
  m_children.erase(m_children.begin() + i);
  m_stack->removeWidget(child);
  {
    QSignalBlocker block(m_tabs);
    m_tabs->removeTab(i);
  }
  child->m_pMDIFrame = nullptr;
  if (m_active == child) {
    m_active = nullptr;
    SetActiveView(nullptr);
    // Activates the tab that slid into the removed slot, or the new last one: removing index 2 of
    // 3 leaves 2 children and picks index 1. This path skips OnChangingActiveTab.
    if (!m_children.empty()) SetCurrent(std::min<int>(i, static_cast<int>(m_children.size()) - 1));
  }
}

bool CMDIFrameWnd::MDIActivateTab(int index) {
  if (index < 0 || index >= static_cast<int>(m_children.size())) return false;
  // Re-activating the active child succeeds without asking the veto.
  if (m_children[index] == m_active) return true;
  if (OnChangingActiveTab(index) != 0) return false;
  // The veto handler may have closed or moved children.
  if (index >= static_cast<int>(m_children.size())) return false;
  SetCurrent(index);
  return true;
}

// A child that is not listed gives index -1, which MDIActivateTab refuses.
bool CMDIFrameWnd::MDIActivate(CMDIChildWnd* child) { return MDIActivateTab(TabIndexOf(child)); }

void CMDIFrameWnd::MDINext() {
  int n = static_cast<int>(m_children.size());
  if (n < 2) return;
  int cur = TabIndexOf(m_active);
  // With no active child, cur is -1, so the first tab is tried; from the last of 3 tabs (index 2)
  // it wraps to 0.
  MDIActivateTab((cur + 1) % n);
}

void CMDIFrameWnd::SetCurrent(int index) {
  // Expects a valid index; callers do the range check.
  CMDIChildWnd* next = m_children[index];
  // The old view is read before m_active changes, for the deactivation call below.
  CView* before = GetActiveView();
  CView* after = next->GetActiveView();
  m_active = next;
  m_stack->setCurrentWidget(next);
  {
    QSignalBlocker block(m_tabs);
    m_tabs->setCurrentIndex(index);
  }
  SetActiveView(after);
  int menu = next->m_nMenuId ? next->m_nMenuId : m_nDefaultMenuId;
  // The menu bar is reloaded only when the wanted menu differs from the one shown; m_shownMenu
  // starts at -1, so the first non-zero menu is always tried.
  if (menu && menu != m_shownMenu && LoadMenuBar(menu)) m_shownMenu = menu;
  // Deactivation runs before activation, and each runs only when the view really changes.
  if (before && before != after) before->OnActivateView(false, after, before);
  if (after && after != before) after->OnActivateView(true, after, before);
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive() const { return m_active; }

std::vector<CMDIChildWnd*> CMDIFrameWnd::MDIChildren() const { return m_children; }

int CMDIFrameWnd::TabIndexOf(const CMDIChildWnd* child) const {
  auto it = std::find(m_children.begin(), m_children.end(), child);
  return it == m_children.end() ? -1 : static_cast<int>(it - m_children.begin());
}

QString CMDIFrameWnd::TabLabel(int index) const { return m_tabs->tabText(index); }

CView* CMDIFrameWnd::GetActiveView() const { return m_active ? m_active->GetActiveView() : nullptr; }

bool CMDIFrameWnd::OnCmdMsg(int id, CCmdUI* pCmdUI) {
  // Routes to the active child frame instead of the base class's active-view path; the child
  // covers its view, document and template.
  if (m_active && m_active->OnCmdMsg(id, pCmdUI)) return true;
  if (HandleOwnCommand(id, pCmdUI)) return true;
  CWinApp* app = AfxGetApp();
  return app && app->OnCmdMsg(id, pCmdUI);
}
