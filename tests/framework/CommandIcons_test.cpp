#include "framework/CommandIcons.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QImage>
#include <QProcess>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "ToolBarPixels.h"
#include "framework/FrameWnd.h"
#include "framework/VisualLook.h"
#include "resources/CommandImages.h"
#include "resources/Resources.h"

namespace {

// Every picture of the table exists in the theme, with art of its own at
// scale 2 (a 16-pixel picture is 32 device pixels, not a stretched 16).
TEST(CommandIcons, EveryPictureOfTheTableIsInTheTheme) {
  const std::vector<int> ids = CommandsWithImages();
  ASSERT_FALSE(ids.empty());
  for (int id : ids) {
    SCOPED_TRACE(id);
    const QIcon icon = CommandIcon(id);
    ASSERT_FALSE(icon.isNull()) << std::string(CommandIconName(id));
    for (qreal dpr : {1.0, 2.0}) {
      const QPixmap pm = icon.pixmap(kToolBarIconSize, dpr);
      EXPECT_EQ(pm.size(), kToolBarIconSize * dpr);
      EXPECT_EQ(pm.devicePixelRatio(), dpr);
      const QImage img = pm.toImage();
      int ink = 0;
      for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) ink += qAlpha(img.pixel(x, y)) > 128;
      EXPECT_GT(ink, 10 * dpr * dpr);
    }
  }
  EXPECT_TRUE(CommandIcon(0).isNull());
  EXPECT_TRUE(CommandIcon(33044).isNull()) << "a command without a picture";
}

// The frame's toolbars draw each mapped command's picture, made at the
// screen's scale, and keep the command's text as the tool tip. Run at scale 1
// here and at scale 2 by the next test.
TEST(CommandIcons, FrameToolbarsDrawTheirPicturesAtTheScreensScale) {
  CFrameWnd frame;
  frame.OnCommandRange(1, 65535, [](int) {});  // every button enabled
  std::vector<QToolBar*> bars;
  for (int id : {128, 423, 435}) bars.push_back(frame.CreateToolBar(id, QString::number(id)));
  frame.resize(900, 300);
  frame.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
  const QByteArray scale = qgetenv("QT_SCALE_FACTOR");
  EXPECT_EQ(frame.devicePixelRatio(), scale.isEmpty() ? 1.0 : scale.toDouble());
  int checked = 0;
  for (QToolBar* bar : bars) {
    ASSERT_TRUE(bar);
    const QImage drawn = bar->grab().toImage();
    ASSERT_EQ(drawn.devicePixelRatio(), frame.devicePixelRatio());
    for (QAction* a : bar->actions()) {
      const int id = CommandIdOf(a);
      if (id == 0) continue;
      SCOPED_TRACE(testing::Message() << "command " << id);
      ASSERT_FALSE(CommandIconName(id).empty());
      EXPECT_EQ(a->toolTip(), QString::fromStdString(CommandText(id)));
      const toolbarpixels::IconMatch m = toolbarpixels::FindIcon(bar, a, drawn);
      EXPECT_GT(m.ink, 8 * drawn.devicePixelRatio() * drawn.devicePixelRatio());
      EXPECT_GT(m.found, 0.95);
      ++checked;
    }
  }
  EXPECT_EQ(checked, 2 + 9 + 3);
}

// The same at scale 2, in a process of its own (the scale is fixed when the
// application starts). A picture stretched from scale 1 does not pass.
TEST(CommandIcons, FrameToolbarsDrawTheirPicturesAtScaleTwo) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QT_SCALE_FACTOR", "2");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_filter=CommandIcons.FrameToolbarsDrawTheirPicturesAtTheScreensScale"});
  ASSERT_TRUE(child.waitForFinished(120000));
  const QByteArray out = child.readAll();
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

// A dark look takes the dark variant of the theme, a light look the light one.
TEST(CommandIcons, TheThemeFollowsTheLook) {
  ApplyVisualLook(VisualLookOf(216));
  EXPECT_EQ(QIcon::themeName(), QString::fromLatin1(kIconThemeDark.data()));
  const QImage dark = CommandIcon(32936).pixmap(kToolBarIconSize).toImage();
  ApplyVisualLook(VisualLookOf(217));
  EXPECT_EQ(QIcon::themeName(), QString::fromLatin1(kIconTheme.data()));
  const QImage light = CommandIcon(32936).pixmap(kToolBarIconSize).toImage();
  auto meanGrey = [](const QImage& img) {
    long sum = 0, n = 0;
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < img.width(); ++x)
        if (qAlpha(img.pixel(x, y)) >= 128) sum += qGray(img.pixel(x, y)), ++n;
    return n ? sum / n : -1;
  };
  EXPECT_GT(meanGrey(dark), 128) << "light strokes on a dark look";
  EXPECT_LT(meanGrey(light), 128) << "dark strokes on a light look";
}

}  // namespace
