/*
 * Holds the one application object behind AfxGetApp; it also routes commands from widgets, builds
 * context menus from menu resources, runs the message loop and keeps the QSettings profile. The
 * constructor stores itself in g_app and the destructor clears it, so AfxGetApp and AfxGetMainWnd
 * return null outside its lifetime. A command goes to an explicit target, then to the nearest
 * CFrameWnd around the owner widget, then to the application. Context menus use that same route
 * both to update each item and to run the chosen one. Run enters the loop unless termination was
 * already requested, then tears down the main window and calls ExitInstance.
 */
#include "framework/WinApp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QSettings>
#include <climits>

#include "framework/DecimalText.h"
#include "framework/DocTemplate.h"
#include "framework/FrameWnd.h"
#include "framework/LogForwarding.h"
#include "framework/TerminationSignals.h"
#include "resources/Resources.h"

namespace {
CWinApp* g_app = nullptr;

QString FrameworkProfileGroup() { return QStringLiteral("Workspace"); }
}  // namespace

CWinApp* AfxGetApp() { return g_app; }

CFrameWnd* AfxGetMainWnd() { return g_app ? g_app->m_pMainWnd : nullptr; }

int AfxMessageBox(const std::string& text, unsigned flags) {
  // Without an application object the caption comes from the resource title string.
  std::string title = g_app ? g_app->m_pszAppName.toStdString() : LoadResString(res::IDS_APP_TITLE);
  return ShowMessageBox(text, title, flags, AfxGetMainWnd());
}

// ---- routing from a widget

namespace {
CFrameWnd* FrameOf(QWidget* w) {
  // The owner itself is checked first, then each parent in turn.
  for (; w; w = w->parentWidget())
    if (auto* f = dynamic_cast<CFrameWnd*>(w)) return f;
  return nullptr;
}
}  // namespace

bool RouteCommandFrom(QWidget* owner, CCmdTarget* target, int id, CCmdUI* pCmdUI) {
  if (target && target->OnCmdMsg(id, pCmdUI)) return true;
  // Once a frame is found its answer is final; the application is not asked after it.
  if (CFrameWnd* f = FrameOf(owner)) return f->OnCmdMsg(id, pCmdUI);
  return g_app && g_app->OnCmdMsg(id, pCmdUI);
}

// ---- CContextMenuManager

bool CContextMenuManager::AddMenu(const QString& name, int menuId) {
  // Only menus that exist as resources are registered.
  if (!FindMenuResource(menuId)) return false;
  m_names[menuId] = name;
  return true;
}

QString CContextMenuManager::MenuName(int menuId) const {
  auto it = m_names.find(menuId);
  return it == m_names.end() ? QString() : it->second;
}

std::vector<int> CContextMenuManager::MenuIds() const {
  std::vector<int> ids;
  for (auto& [id, name] : m_names) ids.push_back(id);
  return ids;
}

namespace {
void AddItems(QMenu* menu, const std::vector<MenuItemDef>& items, QWidget* owner, CCmdTarget* target) {
  for (const MenuItemDef& it : items) {
    if (it.IsSeparator()) {
      menu->addSeparator();
    } else if (it.IsSubMenu()) {
      AddItems(menu->addMenu(QString::fromStdString(it.text)), it.items, owner, target);
    } else if (it.id > 0) {
      QAction* a = menu->addAction(QString::fromStdString(it.text));
      a->setProperty("qvCommandId", it.id);
      CCmdUI ui(it.id);
      // An item that no handler on the route claims is shown disabled.
      if (!RouteCommandFrom(owner, target, it.id, &ui)) ui.Enable(false);
      a->setEnabled(ui.m_enabled);
      if (ui.m_checked) {
        a->setCheckable(true);
        a->setChecked(true);
      }
      // A handler may rename the item through the CCmdUI text.
      if (ui.m_hasText) a->setText(QString::fromStdString(ui.m_text));
    }
  }
}
}  // namespace

QMenu* CContextMenuManager::CreatePopupMenu(int menuId, QWidget* owner, CCmdTarget* target) const {
  if (!HasMenu(menuId)) return nullptr;
  const MenuDef* def = FindMenuResource(menuId);
  auto* menu = new QMenu(owner);
  AddItems(menu, def->items, owner, target);
  return menu;
}

int CContextMenuManager::ShowPopupMenu(int menuId, QPoint screenPos, QWidget* owner, CCmdTarget* target) const {
  // The owner may go while the menu runs (the program is closed from the
  // menu's loop) and takes the menu with it.
  QPointer<QMenu> menu(CreatePopupMenu(menuId, owner, target));
  if (!menu) return 0;
  QPointer<QWidget> guard(owner);
  QAction* chosen = menu->exec(screenPos);
  // A null menu means the owner, its parent, was deleted while exec ran; nothing is routed then.
  if (menu.isNull()) return 0;
  int id = CommandIdOf(chosen);
  // The menu from CreatePopupMenu belongs to the caller, so it is deleted here.
  delete menu.data();
  // The chosen command runs (null CCmdUI) only if the owner still exists or none was given.
  if (id > 0 && (guard || !owner)) RouteCommandFrom(guard.data(), target, id, nullptr);
  return id;
}

// ---- CWinApp

CWinApp::CWinApp(const QString& appName) : m_pszAppName(appName) {
  g_app = this;
  InstallLogForwarding();
}

CWinApp::~CWinApp() {
  // Templates are destroyed while g_app still points at this object.
  m_templates.clear();
  if (g_app == this) g_app = nullptr;
}

int CWinApp::ExitInstance() { return 0; }

int CWinApp::Run() {
  // A termination that came during start-up (inside a modal box's loop)
  // closes the main window the normal way instead of entering the loop.
  if (TerminationRequested()) {
    // With a termination already requested, the loop is skipped and the window is only closed;
    // teardown still follows.
    if (m_pMainWnd) m_pMainWnd->close();
  } else {
    m_inMessageLoop = true;
    QApplication::exec();
    m_inMessageLoop = false;
  }
  DestroyMainWindow();
  return ExitInstance();
}

void CWinApp::DestroyMainWindow() {
  StopInstruments();
  CloseAllDocuments();
  delete m_pMainWnd;  // the frame's destructor clears m_pMainWnd
  m_pMainWnd = nullptr;
}

void CWinApp::AddDocTemplate(CMultiDocTemplate* tmpl) {
  if (tmpl) m_templates.emplace_back(tmpl);
}

void CWinApp::CloseAllDocuments() {
  for (auto& t : m_templates) t->CloseAllDocuments();
}

void CWinApp::SetRegistryKey(const QString& company) { m_pszRegistryKey = company; }

bool CWinApp::LoadStdProfileSettings(int maxRecentFiles) {
  m_nMaxRecentFiles = maxRecentFiles;
  // Makes the profile (the settings file) exist; the settings store opens it.
  QSettings s(m_pszRegistryKey, m_pszAppName);
  QString file = s.fileName();
  // An existing file counts as success; otherwise its folder is created and an empty file is
  // opened for append, which creates it.
  if (QFileInfo::exists(file)) return true;
  if (!QDir().mkpath(QFileInfo(file).absolutePath())) return false;
  QFile f(file);
  return f.open(QIODevice::WriteOnly | QIODevice::Append);
}

int CWinApp::GetProfileInt(const QString& section, const QString& entry, int defaultValue) const {
  QSettings s(m_pszRegistryKey, m_pszAppName);
  int64_t v = 0;
  const QVariant stored = s.value(FrameworkProfileGroup() + "/" + section + "/" + entry);
  // Falls back to the default when the stored value cannot be read as a whole decimal within
  // INT_MIN..INT_MAX, and when nothing is stored.
  if (!stored.canConvert<QString>() || !ReadWholeDecimal(stored.toString(), INT_MIN, INT_MAX, &v)) return defaultValue;
  return static_cast<int>(v);
}

bool CWinApp::WriteProfileInt(const QString& section, const QString& entry, int value) {
  QSettings s(m_pszRegistryKey, m_pszAppName);
  // Keys sit under the Workspace group: section "Bar" and entry "Width" become
  // "Workspace/Bar/Width".
  s.setValue(FrameworkProfileGroup() + "/" + section + "/" + entry, value);
  // Syncing first makes the returned status reflect this write.
  s.sync();
  return s.status() == QSettings::NoError;
}

void CWinApp::InitContextMenuManager() {
  // The manager is created once; later calls keep the existing one.
  if (!m_contextMenus) m_contextMenus = std::make_unique<CContextMenuManager>();
}
