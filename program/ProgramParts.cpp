/*
 * Fills the InstrumentParts table the application object takes. It sets the generator's frame and
 * view, the oscilloscope's entries through SetOscilloscopeParts, and the recorder's view. It also
 * sets create, delete, find-view and stop callbacks for each instrument's control centre, and one
 * factory per settings or data-file pane.
 */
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
#include "scope/SbqInstrumentParts.h"

InstrumentParts ProgramParts() {
  InstrumentParts p;
  p.hsfFrame = NewObject<CHsfChildFrame>;
  p.hsfView = NewObject<CHsfsqView>;
  SetOscilloscopeParts(&p);
  p.jlyView = NewObject<CJlyView>;
  p.newHsfCentre = [] {
    CVelmApp* app = VelmApp();
    // The generator centre reads the application's registry key and temp-file manager, so the
    // application must exist when this factory is called, not when the table is built.
    return new HsfMngCenter(&app->m_regKey, &app->m_tempFileMng);
  };
  p.deleteHsfCentre = [](HsfMngCenter* c) { delete c; };
  p.hsfFindView = [](HsfMngCenter* c, CMultiDocTemplate* t) { return c->FindView(t); };
  p.hsfStop = [](HsfMngCenter* c) { c->StopAll(); };
  p.newJlyCentre = NewObject<JlyMngCenter>;
  p.deleteJlyCentre = [](JlyMngCenter* c) { delete c; };
  p.jlyFindView = [](JlyMngCenter* c, CMultiDocTemplate* t) { return c->FindView(t); };
  // The recorder centre is stopped with EndForShutdown, while the generator centre is stopped with
  // StopAll.
  p.jlyStop = [](JlyMngCenter* c) { c->EndForShutdown(); };
  p.panes.hsfProperty = [] { return static_cast<DockPane*>(new CHsfPropertyCtrl); };
  p.panes.hsfFile = [] { return static_cast<DockPane*>(new CHsfFileProperty); };
  p.panes.jlyProperty = [] { return static_cast<DockPane*>(new CJlyPropertyCtrl); };
  p.panes.jlyFile = [] { return static_cast<DockPane*>(new CJlyFileProperty); };
  return p;
}
