#pragma once
// The application base: document templates, the main window, the profile
// (QSettings of the registry key and application name), the context-menu
// manager, and the message loop. One instance; AfxGetApp() reaches it.

#include <QPoint>
#include <QString>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/CmdTarget.h"
#include "platform/MessageBox.h"

class CFrameWnd;
class CMultiDocTemplate;
class QMenu;
class QWidget;

// Popup menus by id, built from the menu resources and shown at a point;
// the chosen command goes to the given target, then to the owner's frame.
class CContextMenuManager {
 public:
  // Registers popup menu resource menuId under name; false when unknown.
  bool AddMenu(const QString& name, int menuId);
  bool HasMenu(int menuId) const { return m_names.count(menuId) != 0; }
  QString MenuName(int menuId) const;
  std::vector<int> MenuIds() const;

  // Builds the menu (updated through the route) without showing it; the
  // caller owns it. Its actions carry their command ids (CommandIdOf).
  QMenu* CreatePopupMenu(int menuId, QWidget* owner, CCmdTarget* target = nullptr) const;
  // Shows the popup modally at the screen point; returns the chosen command
  // id (already routed) or 0.
  int ShowPopupMenu(int menuId, QPoint screenPos, QWidget* owner, CCmdTarget* target = nullptr) const;

 private:
  std::map<int, QString> m_names;
};

// Routes one command (pCmdUI null: run it) to target first, then to the frame
// that holds owner, then to the application.
bool RouteCommandFrom(QWidget* owner, CCmdTarget* target, int id, CCmdUI* pCmdUI);

class CWinApp : public CCmdTarget {
 public:
  explicit CWinApp(const QString& appName = QStringLiteral("Quivarel"));
  ~CWinApp() override;

  CWinApp(const CWinApp&) = delete;
  CWinApp& operator=(const CWinApp&) = delete;

  // Start-up; false ends the program.
  virtual bool InitInstance() { return true; }
  // The framework's exit work; returns the exit code.
  virtual int ExitInstance();
  // Runs the message loop until the main window closes, deletes the main
  // window, then ExitInstance().
  int Run();
  // True while Run's message loop runs (the program's outermost loop).
  bool InMessageLoop() const { return m_inMessageLoop; }
  // Closes every document and deletes the main window (what Run does after
  // the loop ends); safe to call twice. StopInstruments comes first.
  void DestroyMainWindow();
  // The shutdown step before the documents close: every instrument stops
  // what still feeds its views (output, recording). The main frame's close
  // runs it too; it must be safe to run twice.
  virtual void StopInstruments() {}

  // Registers a template (owned).
  void AddDocTemplate(CMultiDocTemplate* tmpl);
  const std::vector<std::unique_ptr<CMultiDocTemplate>>& GetDocTemplates() const { return m_templates; }
  void CloseAllDocuments();

  // The profile: the organisation (the "registry key") and application name
  // of QSettings. LoadStdProfileSettings creates the profile file.
  void SetRegistryKey(const QString& company);
  bool LoadStdProfileSettings(int maxRecentFiles);
  int GetProfileInt(const QString& section, const QString& entry, int defaultValue) const;
  bool WriteProfileInt(const QString& section, const QString& entry, int value);
  int RecentFileCount() const { return m_nMaxRecentFiles; }

  // Started lazily by InitContextMenuManager.
  void InitContextMenuManager();
  CContextMenuManager* GetContextMenuManager() const { return m_contextMenus.get(); }

  QString m_pszAppName;
  QString m_pszRegistryKey;
  CFrameWnd* m_pMainWnd = nullptr;

 private:
  std::vector<std::unique_ptr<CMultiDocTemplate>> m_templates;
  std::unique_ptr<CContextMenuManager> m_contextMenus;
  int m_nMaxRecentFiles = 0;
  bool m_inMessageLoop = false;
};

CWinApp* AfxGetApp();
CFrameWnd* AfxGetMainWnd();
// A message box with the application title as caption.
int AfxMessageBox(const std::string& text, unsigned flags = mb::OK);
