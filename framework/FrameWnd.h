#pragma once
// Frames: CFrameWnd (a top-level window with menus, toolbars and command
// actions), CMDIFrameWnd (a frame whose client shows child frames as tabs),
// CMDIChildWnd (a child frame holding one view).
//
// Routing: a frame routes a command to its active view (which goes on to its
// document and template), then to itself, then to the application. An MDI
// frame routes to its active child frame first.

#include <QMainWindow>
#include <QPointer>
#include <QTabBar>
#include <QWidget>
#include <vector>

#include "framework/CmdTarget.h"
#include "framework/View.h"
#include "framework/WinMessage.h"

class CView;
class CDocument;
class CMDIFrameWnd;
class QAction;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QStackedWidget;
class QToolBar;
struct MenuItemDef;

// Show commands (the nCmdShow of ActivateFrame).
constexpr int SW_HIDE = 0;
constexpr int SW_SHOWNORMAL = 1;
constexpr int SW_SHOW = 5;

// The command id an action carries (0 when none).
int CommandIdOf(const QAction* action);

class CFrameWnd : public QMainWindow, public CCmdTarget {
  Q_OBJECT
 public:
  explicit CFrameWnd(QWidget* parent = nullptr);
  ~CFrameWnd() override;

  virtual CView* GetActiveView() const { return m_pActiveView; }
  void SetActiveView(CView* view);

  // A QAction bound to a command id: triggering it routes the command
  // through this frame; the idle update pass updates it.
  QAction* AddCommandAction(int id, const QString& text);
  // Replaces the menu bar with menu resource menuId; false when unknown.
  bool LoadMenuBar(int menuId);
  // A toolbar from toolbar resource id; null when unknown.
  QToolBar* CreateToolBar(int id, const QString& title);
  // Adds the menu items (commands, separators, sub-menus) to menu.
  void BuildMenu(QMenu* menu, const std::vector<MenuItemDef>& items);

  // Runs the update handlers of every command action of this frame.
  void UpdateCommandActions();
  // Runs the command through this frame's routing; true when handled.
  bool ExecuteCommand(int id);

  bool OnCmdMsg(int id, CCmdUI* pCmdUI) override;

  // Every live frame (the idle update pass walks them).
  static const std::vector<CFrameWnd*>& AllFrames();

 protected:
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;
  // Window messages sent or posted to the frame; the default leaves result 0.
  virtual void OnWinMessage(WinMessage* msg) {}

 private:
  QPointer<CView> m_pActiveView;
  std::vector<QPointer<QAction>> m_actions;
};

// The tab bar of an MDI frame: every activation by the user goes through the
// frame's veto (CMDIFrameWnd::OnChangingActiveTab).
class CMDITabBar : public QTabBar {
  Q_OBJECT
 public:
  explicit CMDITabBar(CMDIFrameWnd* frame);

 protected:
  void mousePressEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;

 private:
  CMDIFrameWnd* m_frame;
};

class CMDIChildWnd : public QWidget, public CCmdTarget {
  Q_OBJECT
 public:
  CMDIChildWnd();
  ~CMDIChildWnd() override;

  // Puts the view into the frame (owned from then on).
  void SetView(CView* view);
  CView* GetActiveView() const { return m_pView; }
  CDocument* GetActiveDocument() const;
  CMDIFrameWnd* GetMDIFrame() const { return m_pMDIFrame; }

  // Makes the frame the active child of its MDI frame. Child frames that
  // must not activate themselves override this with nothing.
  virtual void ActivateFrame(int nCmdShow = -1);
  // Shows the document's title as the tab label.
  virtual void OnUpdateFrameTitle();

  // Active view (with its document), then own handlers.
  bool OnCmdMsg(int id, CCmdUI* pCmdUI) override;

  // The menu resource shown while this child is active (0 = the frame's own).
  int m_nMenuId = 0;

 private:
  friend class CMDIFrameWnd;
  friend class CView;
  void ViewDestroyed(CView* view);
  CView* m_pView = nullptr;
  CMDIFrameWnd* m_pMDIFrame = nullptr;
};

class CMDIFrameWnd : public CFrameWnd {
  Q_OBJECT
 public:
  explicit CMDIFrameWnd(QWidget* parent = nullptr);
  ~CMDIFrameWnd() override;

  // Adds a child frame as a new tab without activating it (the very first
  // child becomes the active one).
  void MDIAddChild(CMDIChildWnd* child);
  // Makes the child active; asks OnChangingActiveTab first. False when refused.
  bool MDIActivate(CMDIChildWnd* child);
  bool MDIActivateTab(int index);
  // Activates the child after the active one (wrapping round).
  void MDINext();
  CMDIChildWnd* MDIGetActive() const;
  std::vector<CMDIChildWnd*> MDIChildren() const;
  int TabIndexOf(const CMDIChildWnd* child) const;
  QString TabLabel(int index) const;
  CMDITabBar* GetTabBar() const { return m_tabs; }

  // Shows the children as sub-windows of a window area (moved, cascaded and
  // tiled by the user) instead of tabs. Called once, before the first child.
  void UseSubWindowArea();
  QMdiArea* GetSubWindowArea() const { return m_area; }
  // The sub-window that holds the child (null in tab mode).
  QMdiSubWindow* SubWindowOf(const CMDIChildWnd* child) const;
  // Window arrangements of the sub-window area (nothing in tab mode):
  // cascade; tile side by side (vertical) or one above the other.
  void MDICascade();
  void MDITile(bool sideBySide);

  CView* GetActiveView() const override;
  // Active child frame, then own handlers, then the application.
  bool OnCmdMsg(int id, CCmdUI* pCmdUI) override;

  // The tab at index is about to become active; nonzero refuses the change.
  virtual LRESULT OnChangingActiveTab(int index) { return 0; }

  // The menu resource of the frame itself (shown when no child asks for another).
  int m_nDefaultMenuId = 0;

 private:
  friend class CMDIChildWnd;
  void RemoveChild(CMDIChildWnd* child);
  void SetCurrent(int index);
  void OnSubWindowActivated(QMdiSubWindow* window);
  CMDITabBar* m_tabs;
  QStackedWidget* m_stack;
  QMdiArea* m_area = nullptr;
  std::vector<CMDIChildWnd*> m_children;  // in tab order
  CMDIChildWnd* m_active = nullptr;
  int m_shownMenu = -1;
};
