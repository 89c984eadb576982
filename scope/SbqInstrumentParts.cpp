/*
 * Fills the oscilloscope slots of an InstrumentParts table with the factories for its tab view,
 * document, child frame and three views, and with the frame's create, show and close entries. The
 * two view-opening entries are lambdas because they call member functions on the frame they are
 * given.
 */
#include "scope/SbqInstrumentParts.h"

#include "app/CVelmApp.h"
#include "scope/CSbqBoxingView.h"
#include "scope/CSbqChildFrm.h"
#include "scope/CSbqDoc.h"
#include "scope/CSbqFenxiView.h"
#include "scope/CSbqLisaruView.h"
#include "scope/CSbqMainFrm.h"
#include "scope/CSbqView.h"

void SetOscilloscopeParts(InstrumentParts* p) {
  p->sbqTabView = NewObject<CSbqView>;
  p->sbqDoc = NewObject<CSbqDoc>;
  p->sbqFrame = NewObject<CSbqChildFrm>;
  p->sbqBoxingView = NewObject<CSbqBoxingView>;
  p->sbqLisaruView = NewObject<CSbqLisaruView>;
  p->sbqFenxiView = NewObject<CSbqFenxiView>;
  p->newSbqFrame = &CSbqMainFrm::CreateForApp;
  p->showSbqFrame = &CSbqMainFrm::ShowAgain;
  p->sbqOpenAnalysisView = [](CSbqMainFrm* f) { f->OpenAnalysisView(); };
  p->sbqOpenWaveformView = [](CSbqMainFrm* f) { f->OpenWaveformView(); };
  p->closeSbqFrame = &CSbqMainFrm::CloseForApp;
}
