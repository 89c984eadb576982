#pragma once
// Auto-hide for docking panes. A pane in auto-hide mode leaves its dock and
// is represented by a button on a strip along the frame's side where it was
// docked; the button slides the pane in over the frame's centre (an overlay)
// and out again. Leaving auto-hide mode docks the pane back where it was (in
// its old tab group when that still exists) and shows it.
//
// One manager per main window (EnableAutoHide); panes find it through their
// frame (AutoHideManager::Of).

#include <QObject>
#include <QPointer>
#include <map>

class QAction;
class QDockWidget;
class QMainWindow;
class QToolBar;
class QToolButton;
class QWidget;

class AutoHideManager : public QObject {
  Q_OBJECT
 public:
  // Gives frame auto-hide for panes on any side (once; later calls return
  // the same manager).
  static AutoHideManager* EnableAutoHide(QMainWindow* frame);
  // The manager of the frame that holds pane (null when it has none).
  static AutoHideManager* Of(const QWidget* pane);

  bool IsAutoHideMode(const QDockWidget* pane) const;
  // A docked pane goes into auto-hide mode; a pane in auto-hide mode comes
  // back docked and visible. A floating pane is left alone (false).
  bool ToggleAutoHide(QDockWidget* pane);
  // The same for the pane's tab group: into auto-hide mode go the pane and
  // the visible panes tabbed with it; out of it come all that went in together.
  bool ToggleAutoHideGroup(QDockWidget* pane);
  // Slides an auto-hidden pane in (over the frame) or out.
  void SlideIn(QDockWidget* pane);
  void SlideOut(QDockWidget* pane);
  bool IsSlidIn(const QDockWidget* pane) const;

  // The strip button of an auto-hidden pane (null otherwise) and the strip
  // of a side (created on first use; hidden while empty).
  QToolButton* ButtonOf(const QDockWidget* pane) const;
  QToolBar* Strip(int dockArea) const;

 private:
  explicit AutoHideManager(QMainWindow* frame);
  QToolBar* StripFor(int dockArea);
  void PlaceOverlay(QDockWidget* pane);
  void OnFocusChanged(QWidget* now);

  struct Entry {
    int area = 0;
    int features = 0;
    int width = 220, height = 220;
    QPointer<QDockWidget> tabPartner;
    QPointer<QToolButton> button;
    QAction* buttonAction = nullptr;
    bool slidIn = false;
    int group = 0;
  };
  QMainWindow* m_frame;
  std::map<const QObject*, Entry> m_entries;  // by pane
  std::map<int, QToolBar*> m_strips;
  int m_nextGroup = 1;
};
