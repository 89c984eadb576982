#pragma once
// The generator tab as start-up builds it: an MDI host, the generator's
// template (CVelmDoc, CHsfChildFrame, CHsfsqView) with one open document,
// and a centre that has found its view. The output plays on a fake sound card.

#include <QApplication>
#include <QImage>
#include <QTest>
#include <memory>

#include "app/CVelmDoc.h"
#include "framework/DocTemplate.h"
#include "framework/FrameWnd.h"
#include "generator/CHsfChildFrame.h"
#include "generator/CHsfsqView.h"
#include "generator/HsfMngCenter.h"
#include "platform/FakeAudioBackend.h"
#include "resources/Resources.h"

struct GeneratorViewRig {
  FakeAudioBackend fake;
  HsfMngCenter centre{nullptr, nullptr};
  CMDIFrameWnd host;
  std::unique_ptr<CMultiDocTemplate> tmpl;
  CHsfsqView* view = nullptr;

  // calibration: the centre's flag when the view opens.
  explicit GeneratorViewRig(bool calibration = true) {
    centre.Output().Device().SetBackend(&fake);
    centre.EnableCalibration(calibration);
    tmpl = std::make_unique<CMultiDocTemplate>(res::IDR_HSFTYPE, NewObject<CVelmDoc>, NewObject<CHsfChildFrame>,
                                               [this] { return static_cast<CView*>(new CHsfsqView(&centre)); });
    host.resize(1000, 640);
    tmpl->OpenDocumentFile(QString(), true, &host);
    centre.FindView(tmpl.get());
    view = centre.GetView();
    host.show();
    QApplication::setActiveWindow(&host);
    (void)QTest::qWaitForWindowExposed(&host);
  }
  ~GeneratorViewRig() {
    centre.StopAll();  // the output stops before the view goes
    tmpl->CloseAllDocuments();
  }

  AdvDsoPlot& Plot() { return view->Plot(); }
  QImage Render() {
    QImage img;
    Plot().RenderFrame(&img);
    return img;
  }
  // Zero crossings of the trace of one colour across the plot area (less
  // `inset` pixels at each side, to leave out a frame of that colour): per
  // column the mean row of that colour's pixels, against the middle row.
  int Crossings(const QImage& img, QRgb colour, int inset = 0) {
    const IRect r = Plot().PlotRect();
    const double mid = (r.top + r.bottom) / 2.0;
    int crossings = 0, last = 0;
    for (int x = r.left + 1 + inset; x < r.right - 1 - inset; ++x) {
      double sum = 0;
      int n = 0;
      for (int y = r.top + inset; y < r.bottom - inset; ++y)
        if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) sum += y, ++n;
      if (n == 0) continue;
      const int side = sum / n < mid ? 1 : -1;
      if (last != 0 && side != last) ++crossings;
      last = side;
    }
    return crossings;
  }
};
