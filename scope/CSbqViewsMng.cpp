/*
 * Opens, finds and closes the oscilloscope's views through the app's three document templates, and
 * switches channels in all of them. Each template is fetched from the app at call time, so a
 * missing app or template yields null or nothing. Every open goes through OpenView, which copies
 * an open view's state or falls back to the channel flags. Enabling or disabling a channel changes
 * every view first, then the flag that later views follow.
 */
#include "scope/CSbqViewsMng.h"

#include "app/CVelmApp.h"
#include "framework/DocTemplate.h"
#include "scope/CSbqBoxingView.h"
#include "scope/CSbqFenxiView.h"
#include "scope/CSbqLisaruView.h"
#include "scope/CSbqMainFrm.h"

namespace {

// Null templates are skipped; the order is waveform, Lissajous, analysis.
std::vector<CMultiDocTemplate*> ViewTemplates() {
  std::vector<CMultiDocTemplate*> out;
  if (CVelmApp* app = VelmApp())
    for (CMultiDocTemplate* t : {app->m_pSbqBoxingTemplate, app->m_pSbqLisaruTemplate, app->m_pSbqFenxiTemplate})
      if (t) out.push_back(t);
  return out;
}

// Takes a pointer to member so each view kind names its template field once; returns null without
// an app.
CMultiDocTemplate* TemplateOf(CMultiDocTemplate* CVelmApp::*member) {
  CVelmApp* app = VelmApp();
  return app ? app->*member : nullptr;
}

template <class V>
V* FindIn(CMultiDocTemplate* t) {
  return t ? t->FindFirstView<V>() : nullptr;
}

// Opens a new document on the template inside the frame; its view of class V.
template <class V>
V* OpenIn(CMultiDocTemplate* t, CSbqMainFrm* frame) {
  if (!t || !frame) return nullptr;
  // Opens a new document with an empty path inside the frame; a failed open gives null.
  CDocument* doc = t->OpenDocumentFile(QString(), true, frame);
  if (!doc) return nullptr;
  // Returns the document's first view that is a V, or null if none is.
  for (CView* v : doc->GetViews())
    if (auto* w = dynamic_cast<V*>(v)) return w;
  return nullptr;
}

// The new view follows an open one of its kind, else the manager's flags.
template <class V>
V* OpenView(CMultiDocTemplate* t, CSbqMainFrm* frame, bool ch1, bool ch2) {
  // Looked up before opening, so the new view is never mistaken for the existing one.
  V* existing = FindIn<V>(t);
  V* view = OpenIn<V>(t, frame);
  if (!view) return nullptr;
  if (existing) {
    view->CopyStateFrom(*existing);
  } else {
    // The flags apply only when no view of this kind is open.
    if (ch1) view->EnableCh1();
    if (ch2) view->EnableCh2();
  }
  return view;
}

}  // namespace

CSbqBoxingView* CSbqViewsMng::OpenWaveformView() {
  return OpenView<CSbqBoxingView>(TemplateOf(&CVelmApp::m_pSbqBoxingTemplate), m_pFrame, m_bCh1On, m_bCh2On);
}

CSbqLisaruView* CSbqViewsMng::OpenLissajousView() {
  return OpenView<CSbqLisaruView>(TemplateOf(&CVelmApp::m_pSbqLisaruTemplate), m_pFrame, m_bCh1On, m_bCh2On);
}

CSbqFenxiView* CSbqViewsMng::OpenAnalysisView() {
  return OpenView<CSbqFenxiView>(TemplateOf(&CVelmApp::m_pSbqFenxiTemplate), m_pFrame, m_bCh1On, m_bCh2On);
}

CSbqBoxingView* CSbqViewsMng::FindWaveformView() const {
  return FindIn<CSbqBoxingView>(TemplateOf(&CVelmApp::m_pSbqBoxingTemplate));
}

CSbqLisaruView* CSbqViewsMng::FindLissajousView() const {
  return FindIn<CSbqLisaruView>(TemplateOf(&CVelmApp::m_pSbqLisaruTemplate));
}

CSbqFenxiView* CSbqViewsMng::FindAnalysisView() const {
  return FindIn<CSbqFenxiView>(TemplateOf(&CVelmApp::m_pSbqFenxiTemplate));
}

std::vector<CSbqBasicView*> CSbqViewsMng::AllViews() const {
  std::vector<CSbqBasicView*> out;
  for (CMultiDocTemplate* t : ViewTemplates())
    for (CDocument* d : t->GetDocuments())
      for (CView* v : d->GetViews())
        if (auto* b = dynamic_cast<CSbqBasicView*>(v)) {
          out.push_back(b);
          // Only the first oscilloscope view of each document counts.
          break;
        }
  return out;
}

void CSbqViewsMng::EnableCh1() {
  for (CSbqBasicView* v : AllViews()) v->EnableCh1();
  // The flag is set after the views, so views opened later follow it too.
  m_bCh1On = true;
}

void CSbqViewsMng::EnableCh2() {
  for (CSbqBasicView* v : AllViews()) v->EnableCh2();
  m_bCh2On = true;
}

void CSbqViewsMng::DisableCh1() {
  for (CSbqBasicView* v : AllViews()) v->DisableCh1();
  m_bCh1On = false;
}

void CSbqViewsMng::DisableCh2() {
  for (CSbqBasicView* v : AllViews()) v->DisableCh2();
  m_bCh2On = false;
}

void CSbqViewsMng::CloseAllViews() {
  // Closing the documents takes their views with them; the channel flags are left as they are.
  for (CMultiDocTemplate* t : ViewTemplates()) t->CloseAllDocuments();
}
