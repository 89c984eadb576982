#include "scope/CSbqMainFrm.h"

#include <QCloseEvent>

#include "app/CVelmApp.h"
#include "resources/Resources.h"

CSbqMainFrm::CSbqMainFrm() {
  setObjectName(QStringLiteral("sbqMainFrm"));
  // A user's close destroys the frame.
  setAttribute(Qt::WA_DeleteOnClose);
}

CSbqMainFrm::~CSbqMainFrm() {
  if (CVelmApp* app = VelmApp(); app && app->m_pSbqMainFrm == this) {
    app->m_pSbqMainFrm = nullptr;
    app->m_bSbqFrameReady = false;
  }
}

bool CSbqMainFrm::LoadFrame(int resourceId) {
  if (resourceId != kResourceId) return false;
  setWindowTitle(QStringLiteral("数字存储示波器/频谱仪"));
  resize(1024, 720);
  return true;
}

void CSbqMainFrm::OpenAnalysisView() {}

void CSbqMainFrm::OpenWaveformView() {}

CSbqMainFrm* CSbqMainFrm::CreateForApp() {
  CVelmApp* app = VelmApp();
  if (!app) return nullptr;
  auto* frame = new CSbqMainFrm;
  app->m_pSbqMainFrm = frame;
  if (!frame->LoadFrame(kResourceId)) {
    delete frame;  // clears the pointer
    return nullptr;
  }
  return frame;
}

void CSbqMainFrm::ShowAgain(CSbqMainFrm* frame) {
  if (!frame) return;
  if (frame->isMinimized())
    frame->showNormal();
  else
    frame->show();
  frame->raise();
  frame->activateWindow();
}

void CSbqMainFrm::CloseForApp() {
  CVelmApp* app = VelmApp();
  CSbqMainFrm* frame = app ? app->m_pSbqMainFrm : nullptr;
  if (!frame) return;
  frame->close();
  delete frame;  // now, not from the event loop
}

void CSbqMainFrm::closeEvent(QCloseEvent* e) {
  if (CVelmApp* app = VelmApp()) {
    for (CMultiDocTemplate* t : {app->m_pSbqBoxingTemplate, app->m_pSbqLisaruTemplate, app->m_pSbqFenxiTemplate})
      if (t) t->CloseAllDocuments();
    if (app->m_pSbqMainFrm == this) {
      app->m_pSbqMainFrm = nullptr;
      app->m_bSbqFrameReady = false;
    }
  }
  CMDIFrameWnd::closeEvent(e);
}
