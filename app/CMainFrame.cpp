#include "app/CMainFrame.h"

#include <QCloseEvent>
#include <QStatusBar>

#include "app/CVelmApp.h"
#include "app/UsbDevWatch.h"
#include "resources/Resources.h"

CMainFrame::CMainFrame() { setObjectName(QStringLiteral("mainFrame")); }

bool CMainFrame::LoadFrame(int resourceId) {
  if (!LoadMenuBar(resourceId)) return false;
  m_nDefaultMenuId = resourceId;
  if (!CreateToolBar(resourceId, QString::fromStdString(LoadResString(124)))) return false;
  statusBar();
  setWindowTitle(QString::fromStdString(LoadResString(res::IDS_APP_TITLE)));
  resize(1024, 720);
  if (CVelmApp* app = VelmApp()) {
    auto* watch = new UsbDevWatch(
        app->m_usbDevMng, [this](uint32_t event, const UsbDevBroadcast* b) { return OnDeviceChange(event, b); }, this);
    watch->RegisterNotification();  // shows its own warning; devices are then found at start-up only
  }
  return true;
}

long CMainFrame::OnDeviceChange(uint32_t event, const UsbDevBroadcast* broadcast) {
  CVelmApp* app = VelmApp();
  return app ? app->m_usbDevMng.OnDeviceChange(event, broadcast) : 0;
}

void CMainFrame::SetAllPanesWanted() {
  for (PaneShowState* s : {&m_hsfPropertyShow, &m_hsfFileShow, &m_jlyPropertyShow, &m_jlyFileShow}) s->wanted = true;
}

void CMainFrame::ShowGeneratorPanes() {}

void CMainFrame::ShowRecorderPanes() {}

void CMainFrame::closeEvent(QCloseEvent* e) {
  CVelmApp* app = VelmApp();
  if (app) {
    app->m_bStarted = false;
    app->CloseOscilloscopeFrame();
    app->CloseAllDocuments();
  }
  e->accept();
  CMDIFrameWnd::closeEvent(e);
}
