// The oscilloscope tab's view: titled "数字存储示波器", its whole client area
// black.

#include "scope/CSbqView.h"

#include <gtest/gtest.h>

#include <QImage>

#include "app/CChildFilterFrame.h"
#include "framework/DocTemplate.h"
#include "framework/Document.h"
#include "framework/FrameWnd.h"

// Opens a document through a template whose view is CSbqView in a CChildFilterFrame, checks the
// document's title, then grabs the view and compares every pixel with black; ASSERT_EQ stops at
// the first pixel that differs and reports its x and y.
TEST(CSbqView, TitlesItsTabAndDrawsItsClientAreaBlack) {
  CMDIFrameWnd frame;
  CMultiDocTemplate scope(130, NewObject<CDocument>, NewObject<CChildFilterFrame>, NewObject<CSbqView>);
  CDocument* doc = scope.OpenDocumentFile({}, true, &frame);
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(doc->GetTitle(), QStringLiteral("数字存储示波器"));
  auto* view = scope.FindFirstView<CSbqView>();
  ASSERT_NE(view, nullptr);
  const QImage img = view->grab().toImage();
  ASSERT_FALSE(img.isNull());
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      ASSERT_EQ(img.pixelColor(x, y), QColor(Qt::black)) << x << "," << y;
}
