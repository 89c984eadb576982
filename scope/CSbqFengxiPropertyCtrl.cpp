/*
 * Implements the analysis pane's control. It builds a toolbar whose new-view button carries a
 * drop-down menu of view kinds, and lays out that toolbar above the current property set. It also
 * swaps the set as views report their state. A WM_ANALYSIS_VIEW_STATE notice from a view that is
 * not the bound one drops the held set, then creates and attaches a set matching state->kind. A
 * notice from the bound view defers a grid rebuild through a zero-delay timer. Toolbar commands
 * either open a view of the remembered kind, or change that kind and then open a view of it.
 */
#include "scope/CSbqFengxiPropertyCtrl.h"

#include <QMenu>
#include <QTimer>
#include <algorithm>

#include "app/CClassViewMenuButton.h"
#include "framework/CommandIcons.h"
#include "resources/Resources.h"
#include "scope/CSbqBasicView.h"
#include "scope/CSbqFengxiBoXingProperty.h"
#include "scope/CSbqFengxiLisaruProperty.h"
#include "scope/CSbqFengxiPinyuProperty.h"
#include "scope/CSbqViewsMng.h"

namespace {

// Maps a state's view kind to a fresh set that is not yet created. An unknown kind gives nullptr,
// which leaves the pane empty. The caller must Create the set and owns it.
CSbqFengxiAbstProperty* NewSetOfKind(int32_t kind) {
  switch (kind) {
    case kViewKindWaveform: return new CSbqFengxiBoXingProperty;
    case kViewKindLissajous: return new CSbqFengxiLisaruProperty;
    case kViewKindAnalysis: return new CSbqFengxiPinyuProperty;
    default: return nullptr;
  }
}

// True only for the three kind commands, using their consecutive ids 32973 to 32975.
bool IsNewViewKind(int command) {
  return command >= CSbqFengxiPropertyCtrl::ID_NEW_WAVEFORM_VIEW &&
         command <= CSbqFengxiPropertyCtrl::ID_NEW_ANALYSIS_VIEW;
}

}  // namespace

CSbqFengxiPropertyCtrl::CSbqFengxiPropertyCtrl(CSbqViewsMng* views, CSbqFilterMng* filters, QWidget* parent)
    : CAbsPropertyCtrl(parent), m_views(views), m_filters(filters) {}

CSbqFengxiPropertyCtrl::~CSbqFengxiPropertyCtrl() = default;

CSbqFengxiAbstProperty* CSbqFengxiPropertyCtrl::FengxiSet() const {
  return dynamic_cast<CSbqFengxiAbstProperty*>(CurrentSet());
}

// Any command other than the Lissajous or analysis id, ID_NEW_VIEW included, gets the waveform
// letter.
QIcon CSbqFengxiPropertyCtrl::KindImage(int command) {
  // Without the icon theme: the kind's first character.
  const char* letter = command == ID_NEW_LISSAJOUS_VIEW ? "李" : command == ID_NEW_ANALYSIS_VIEW ? "谱" : "波";
  return CommandIconOrLetters(command, QString::fromUtf8(letter), QColor(0, 96, 192), 13, false);
}

// The pane does not use the base's source list: only the toolbar and the grid.
int CSbqFengxiPropertyCtrl::OnCreate() {
  // A failed base creation is passed on unchanged, so no toolbar is built.
  if (DockPane::OnCreate() == -1) return -1;
  QWidget* client = Client();
  m_toolBar = new CFilePropertyToolBar(client);
  m_toolBar->setObjectName(QStringLiteral("toolBar%1").arg(kToolBarId));
  m_toolBar->setMovable(false);
  m_toolBar->setFloatable(false);
  m_toolBar->setIconSize(QSize(16, 16));
  m_toolBar->SetOwner(this);
  // A missing toolbar resource leaves an empty toolbar rather than failing creation.
  if (const ToolBarDef* def = FindToolBarResource(kToolBarId))
    for (int cmd : def->commands) m_toolBar->AddButton(cmd, QString::fromStdString(CommandText(cmd)));

  m_newViewMenu = new QMenu(this);
  // Only the first submenu of the menu resource supplies the kind items. Each action's data holds
  // its command id, which the aboutToShow handler compares with m_nNewViewKind.
  if (const MenuDef* def = FindMenuResource(kMenuId); def && !def->items.empty())
    for (const MenuItemDef& item : def->items.front().items) {
      QAction* a = m_newViewMenu->addAction(KindImage(item.id), QString::fromStdString(item.text));
      a->setData(item.id);
      a->setCheckable(true);
    }
  // The update of the kinds: the remembered one is checked.
  QObject::connect(m_newViewMenu, &QMenu::aboutToShow, this, [this] {
    for (QAction* a : m_newViewMenu->actions()) a->setChecked(a->data().toInt() == m_nNewViewKind);
  });
  // The button starts with the icon of m_nNewViewKind, which is waveform by default. It takes the
  // place of the plain ID_NEW_VIEW button that the resource added.
  m_newViewButton = new CClassViewMenuButton(ID_NEW_VIEW, m_newViewMenu, KindImage(m_nNewViewKind));
  m_newViewButton->setObjectName(QStringLiteral("newView%1").arg(ID_NEW_VIEW));
  m_newViewButton->setToolTip(QString::fromStdString(CommandText(ID_NEW_VIEW)));
  m_toolBar->ReplaceButton(ID_NEW_VIEW, m_newViewButton);
  m_toolBar->show();
  AdjustLayout();
  return 0;
}

void CSbqFengxiPropertyCtrl::OnSize(int, int) { AdjustLayout(); }

// The toolbar takes the top strip at 6/5 of its hint height (a hint of 25 gives 30), inset by one
// pixel, and the current set fills the rest. Right and bottom add one because QRect's right() and
// bottom() are inclusive. max(0, ...) keeps a tiny pane from producing negative sizes.
void CSbqFengxiPropertyCtrl::AdjustLayout() {
  // Nothing to lay out until OnCreate has built the toolbar.
  if (!m_toolBar) return;
  const QRect c = GetClientRect();
  const int l = c.left(), t = c.top(), r = c.right() + 1, b = c.bottom() + 1;
  const int h = m_toolBar->sizeHint().height() * 6 / 5;
  m_toolBar->setGeometry(l + 1, t + 1, std::max(0, r - l - 2), h);
  if (CAbstProperty* set = CurrentSet()) set->MoveWindow(l + 1, t + h + 1, std::max(0, r - l - 2), std::max(0, b - t - h - 2));
}

// Any value other than the Lissajous or analysis id opens a waveform view.
void CSbqFengxiPropertyCtrl::OnNewView() {
  if (!m_views) return;
  switch (m_nNewViewKind) {
    case ID_NEW_LISSAJOUS_VIEW: m_views->OpenLissajousView(); break;
    case ID_NEW_ANALYSIS_VIEW: m_views->OpenAnalysisView(); break;
    default: m_views->OpenWaveformView(); break;
  }
}

// Ignores commands outside the kind range. Choosing a kind also opens a view of it at once, even
// when it was already the remembered kind.
void CSbqFengxiPropertyCtrl::OnNewViewKind(int command) {
  if (!IsNewViewKind(command)) return;
  if (command != m_nNewViewKind) {
    m_nNewViewKind = command;
    if (m_newViewButton) m_newViewButton->SetImage(KindImage(command));
    if (m_toolBar) m_toolBar->repaint();
  }
  OnNewView();
}

// A null state is ignored without touching the pane.
LRESULT CSbqFengxiPropertyCtrl::OnViewState(CSbqBasicView* view, const AnalysisViewState* state) {
  if (!state) return 0;
  CSbqFengxiAbstProperty* set = FengxiSet();
  if (state->active) {
    // A view other than the bound one gets a brand-new set. The old set is released first. If
    // Create fails, the new set is destroyed and the pane stays empty.
    if (!set || set->GetAttachedView() != view) {
      SetCurrentSet(nullptr);
      set = NewSetOfKind(state->kind);
      if (set && set->Create(this) == -1) {
        set->DestroyWindow();
        delete set;
        set = nullptr;
      }
      SetCurrentSet(set);
      if (set) set->Attach(view, state);
    } else {
      // The set stays bound; only its grid is rebuilt, later.
      QueueRebuild();
    }
  } else if (set && set->GetAttachedView() == view) {
    SetCurrentSet(nullptr);
  }
  AdjustLayout();
  return 0;
}

void CSbqFengxiPropertyCtrl::QueueRebuild() {
  // m_rebuildQueued folds several notices into one timer shot.
  if (m_rebuildQueued) return;
  m_rebuildQueued = true;
  QTimer::singleShot(0, this, [this] { Rebuild(); });
}

void CSbqFengxiPropertyCtrl::Rebuild() {
  // Cleared first so that the requeue below can post a new shot.
  m_rebuildQueued = false;
  CSbqFengxiAbstProperty* set = FengxiSet();
  CSbqBasicView* view = set ? set->GetAttachedView() : nullptr;
  if (!view) return;
  auto* grid = dynamic_cast<SbqGridSet<CSbqFengxiAbstProperty>*>(set);
  if (grid && grid->Grid() && grid->Grid()->IsInNotice()) {
    QueueRebuild();  // a notification of the grid is still running
    return;
  }
  AnalysisViewState state;
  // The state is read fresh from the view at rebuild time, so several folded notices end in the
  // latest state.
  view->GetViewState(state);
  set->Attach(view, &state);
  AdjustLayout();
}

bool CSbqFengxiPropertyCtrl::OnWinMessage(WinMessage& m) {
  switch (m.message()) {
    case WM_ANALYSIS_VIEW_STATE:
      // wParam carries the sending view and lParam its state. The result goes back to the sender.
      m.result = OnViewState(reinterpret_cast<CSbqBasicView*>(m.wParam),
                             reinterpret_cast<const AnalysisViewState*>(m.lParam));
      return true;
    case TOOLBAR_COMMAND_MESSAGE: {
      const int id = static_cast<int>(m.wParam);
      if (id == ID_NEW_VIEW)
        OnNewView();
      else
        OnNewViewKind(id);
      return true;
    }
    case TOOLBAR_UPDATE_MESSAGE:
      // Every toolbar button is enabled unconditionally.
      if (auto* ui = reinterpret_cast<ToolBarCmdUI*>(m.wParam)) ui->Enable(true);
      return true;
    default:
      return CAbsPropertyCtrl::OnWinMessage(m);
  }
}
