#include "program/ProgramParts.h"

#include "generator/CHsfChildFrame.h"
#include "generator/CHsfFileProperty.h"
#include "generator/CHsfPropertyCtrl.h"
#include "generator/CHsfsqView.h"
#include "generator/HsfMngCenter.h"
#include "recorder/CJlyFileProperty.h"
#include "recorder/CJlyPropertyCtrl.h"
#include "recorder/CJlyView.h"
#include "recorder/JlyMngCenter.h"
#include "scope/CSbqBoxingView.h"
#include "scope/CSbqChildFrm.h"
#include "scope/CSbqDoc.h"
#include "scope/CSbqFenxiView.h"
#include "scope/CSbqLisaruView.h"
#include "scope/CSbqMainFrm.h"
#include "scope/CSbqView.h"

InstrumentParts ProgramParts() {
  InstrumentParts p;
  p.hsfFrame = NewObject<CHsfChildFrame>;
  p.hsfView = NewObject<CHsfsqView>;
  p.sbqTabView = NewObject<CSbqView>;
  p.jlyView = NewObject<CJlyView>;
  p.sbqDoc = NewObject<CSbqDoc>;
  p.sbqFrame = NewObject<CSbqChildFrm>;
  p.sbqBoxingView = NewObject<CSbqBoxingView>;
  p.sbqLisaruView = NewObject<CSbqLisaruView>;
  p.sbqFenxiView = NewObject<CSbqFenxiView>;
  p.newHsfCentre = [] {
    CVelmApp* app = VelmApp();
    return new HsfMngCenter(&app->m_regKey, &app->m_tempFileMng);
  };
  p.deleteHsfCentre = [](HsfMngCenter* c) { delete c; };
  p.hsfFindView = [](HsfMngCenter* c, CMultiDocTemplate* t) { return c->FindView(t); };
  p.hsfStop = [](HsfMngCenter* c) { c->StopAll(); };
  p.newJlyCentre = NewObject<JlyMngCenter>;
  p.deleteJlyCentre = [](JlyMngCenter* c) { delete c; };
  p.jlyFindView = [](JlyMngCenter* c, CMultiDocTemplate* t) { return c->FindView(t); };
  p.jlyStop = [](JlyMngCenter* c) { c->EndForShutdown(); };
  p.newSbqFrame = &CSbqMainFrm::CreateForApp;
  p.showSbqFrame = &CSbqMainFrm::ShowAgain;
  p.sbqOpenAnalysisView = [](CSbqMainFrm* f) { f->OpenAnalysisView(); };
  p.sbqOpenWaveformView = [](CSbqMainFrm* f) { f->OpenWaveformView(); };
  p.closeSbqFrame = &CSbqMainFrm::CloseForApp;
  p.panes.hsfProperty = [] { return static_cast<DockPane*>(new CHsfPropertyCtrl); };
  p.panes.hsfFile = [] { return static_cast<DockPane*>(new CHsfFileProperty); };
  p.panes.jlyProperty = [] { return static_cast<DockPane*>(new CJlyPropertyCtrl); };
  p.panes.jlyFile = [] { return static_cast<DockPane*>(new CJlyFileProperty); };
  return p;
}
