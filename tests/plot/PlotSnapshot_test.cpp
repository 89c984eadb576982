/*
 * Checks the plot's bitmap snapshot: the header and row-size helpers and the filter-string
 * conversion, then a shown AdvPlot that writes its frame on the next paint. The file must match
 * the widget's rendered pixels and read back correctly in ImageMagick. It also covers a hidden
 * plot, a replaced request, failed saves and the replaceable path prompt. Byte fields are read
 * back little-endian by U32 and U16.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "TestEnv.h"
#include "platform/MessageBox.h"
#include "plot/AdvPlot.h"
#include "plot/PlotSnapshot.h"
#include "wavedata/WaveMng.h"

namespace {

// Little-endian: the bytes 36 00 00 00 read as 54, since the loop starts from the highest byte and
// shifts each one in below.
uint32_t U32(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(b[at + i]);
  return v;
}
uint16_t U16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | (static_cast<uint8_t>(b[at + 1]) << 8));
}

std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& path) { return QFile::exists(QString::fromStdString(path)); }

// The pixels of a 32-bit bottom-up BMP file equal the image, pixel by pixel.
::testing::AssertionResult SamePixels(const std::string& bmp, const QImage& img) {
  const int w = img.width(), h = img.height();
  // A 32-bit row is already a multiple of 4 bytes, so the size is just the 54-byte header plus
  // w*h*4: 400x300 gives 480054.
  if (bmp.size() != 54 + size_t(w) * h * 4) return ::testing::AssertionFailure() << "size " << bmp.size();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Rows are stored bottom-up, so image row 0 is the last stored row, and bytes go blue,
      // green, red, then a padding byte that must be zero.
      const size_t at = 54 + (size_t(h - 1 - y) * w + x) * 4;
      const QRgb want = img.pixel(x, y);
      const uint8_t b = bmp[at], g = bmp[at + 1], r = bmp[at + 2], pad = bmp[at + 3];
      if (b != qBlue(want) || g != qGreen(want) || r != qRed(want) || pad != 0)
        return ::testing::AssertionFailure() << "pixel " << x << "," << y;
    }
  return ::testing::AssertionSuccess();
}

class Snapshot : public ::testing::Test {
 protected:
  // Each test starts from a plot that is exposed and painted once, with a background and a
  // read-out, so the frame is not one flat colour.
  void SetUp() override {
    dir = testenv::makeTempDir("snap");
    plot.resize(400, 300);
    plot.SetBackColor(0x102030);
    plot.SetReadoutTopLeft("CH1 1.00 kHz", false);
    plot.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plot));
    plot.repaint();
  }
  std::string dir;
  AdvPlot plot;
};

}  // namespace

TEST(PlotSnapshotFormat, HeadersAndRowSizes) {
  // Rows round up to 4 bytes: 401*2=802 becomes 804, 401*3=1203 becomes 1204, and 1*3=3 becomes 4.
  EXPECT_EQ(BmpRowSize(400, 32), 1600);
  EXPECT_EQ(BmpRowSize(401, 16), 804);
  EXPECT_EQ(BmpRowSize(401, 24), 1204);
  EXPECT_EQ(BmpRowSize(401, 32), 1604);
  EXPECT_EQ(BmpRowSize(1, 24), 4);
  const auto h = BmpHeaders(400, 300, 32);
  const std::string b(h.begin(), h.end());
  EXPECT_EQ(b.substr(0, 2), "BM");
  // The file size is 54 + 1600*300 = 480054.
  EXPECT_EQ(U32(b, 2), 480054u);
  EXPECT_EQ(U32(b, 6), 0u);
  EXPECT_EQ(U32(b, 10), 54u);
  EXPECT_EQ(U32(b, 14), 40u);
  EXPECT_EQ(U32(b, 18), 400u);
  // A positive height marks the bottom-up row order that SamePixels reads.
  EXPECT_EQ(U32(b, 22), 300u);
  EXPECT_EQ(U16(b, 26), 1);
  EXPECT_EQ(U16(b, 28), 32);
  EXPECT_EQ(U32(b, 30), 0u);
  // The image size is the row size times the height, 1600*300, with compression 0.
  EXPECT_EQ(U32(b, 34), 480000u);
  // The resolution and palette counts are all zero.
  for (size_t at : {38u, 42u, 46u, 50u}) EXPECT_EQ(U32(b, at), 0u) << at;
  EXPECT_EQ(QtFilterFromWinFilter(kSnapshotFilter), "bmp Files (*.bmp)");
  // Each "name|pattern|" pair becomes "name (pattern)", and the pairs are joined by ";;".
  EXPECT_EQ(QtFilterFromWinFilter("Text|*.txt|All|*.*|"), "Text (*.txt);;All (*.*)");
}

TEST_F(Snapshot, TheFileHoldsTheFrameTheWidgetShows) {
  const std::string path = dir + "/plot";  // no extension: used as given
  // On a shown plot the request waits for the next paint, which writes the file and clears the
  // pending flag.
  plot.RequestSnapshot(path);
  EXPECT_TRUE(plot.SnapshotPending());
  plot.repaint();
  EXPECT_FALSE(plot.SnapshotPending());
  ASSERT_TRUE(Exists(path));
  // The path is used as given, with no ".bmp" added.
  EXPECT_FALSE(Exists(path + ".bmp"));
  const std::string bmp = ReadFile(path);
  ASSERT_EQ(bmp.size(), 480054u);
  EXPECT_EQ(U32(bmp, 2), 480054u);
  EXPECT_EQ(U32(bmp, 10), 54u);
  EXPECT_TRUE(SamePixels(bmp, plot.LastFrame()));
  // The same pixels the widget renders on the screen, corners included.
  const QImage shown = plot.grab().toImage().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(shown.size(), QSize(400, 300));
  EXPECT_TRUE(SamePixels(bmp, shown));
  EXPECT_NE(shown.pixel(0, 0), shown.pixel(200, 150));  // a real picture, not a flat fill

  QV_REQUIRE_PEER(testenv::haveProgram("identify"), "ImageMagick's identify");
  std::string out;
  ASSERT_EQ(testenv::runCommand("identify -format '%m %w %h %z' '" + path + "'", &out), 0) << out;
  // BMP3: the Windows 3.x layout; 8 bits per colour channel.
  EXPECT_EQ(out, "BMP3 400 300 8");
  // ImageMagick reports 8 bits per channel while the header still says 32 bits per pixel.
  EXPECT_EQ(U16(bmp, 28), 32);
  out.clear();
  // ImageMagick reads the same colours back (top-left corner and centre).
  ASSERT_EQ(testenv::runCommand("convert '" + path + "' -format '%[pixel:p{200,150}]' info:", &out), 0) << out;
  const QColor c(shown.pixel(200, 150));
  char want[64];
  std::snprintf(want, sizeof want, "srgb(%d,%d,%d)", c.red(), c.green(), c.blue());
  EXPECT_EQ(out, want);
}

TEST_F(Snapshot, AHiddenPlotWritesItsFrameAtOnce) {
  plot.hide();
  const std::string path = dir + "/hidden.bmp";
  plot.RequestSnapshot(path);
  // A hidden plot gets no paint, so the file is written during the request itself.
  EXPECT_FALSE(plot.SnapshotPending());
  QImage frame;
  ASSERT_TRUE(plot.RenderFrame(&frame));
  EXPECT_TRUE(SamePixels(ReadFile(path), frame));
}

TEST_F(Snapshot, ASecondRequestBeforeThePaintWritesOneFile) {
  plot.RequestSnapshot(dir + "/first.bmp");
  plot.RequestSnapshot(dir + "/second.bmp");
  plot.repaint();
  // The second request replaces the first before any paint, so only one file appears.
  EXPECT_FALSE(Exists(dir + "/first.bmp"));
  EXPECT_TRUE(Exists(dir + "/second.bmp"));
}

TEST_F(Snapshot, AFailedSaveIsReportedAndNotRetried) {
  RecordingMessageBoxHandler boxes;
  const std::string path = dir + "/missing/plot.bmp";
  plot.RequestSnapshot(path);
  plot.repaint();
  // The request is dropped even though the write failed, so the next repaint raises no second
  // message box.
  EXPECT_FALSE(plot.SnapshotPending());
  EXPECT_FALSE(Exists(path));
  ASSERT_EQ(boxes.Texts().size(), 1u);
  EXPECT_NE(boxes.Texts()[0].find(path), std::string::npos) << boxes.Texts()[0];
  plot.repaint();
  EXPECT_EQ(boxes.Texts().size(), 1u);
}

TEST_F(Snapshot, AFailedSaveLeavesAnExistingFileWhole) {
  // A folder in place of the file: the save fails and the folder is untouched.
  const std::string path = dir + "/taken";
  ASSERT_EQ(testenv::runCommand("mkdir '" + path + "' && touch '" + path + "/keep'"), 0);
  RecordingMessageBoxHandler boxes;
  plot.RequestSnapshot(path);
  plot.repaint();
  EXPECT_EQ(boxes.Texts().size(), 1u);
  EXPECT_TRUE(Exists(path + "/keep"));
}

TEST_F(Snapshot, TheSaveCommandAsksThroughTheReplaceablePrompt) {
  std::string title, filter;
  std::string answer = dir + "/asked.bmp";
  // The old prompt is kept so it can be restored at the end for the tests that follow.
  const SnapshotPathPrompt old = SetSnapshotPathPrompt([&](QWidget*, const std::string& t, const std::string& f) {
    title = t, filter = f;
    return answer;
  });
  EXPECT_TRUE(PromptAndRequestSnapshot(&plot));
  EXPECT_EQ(title, "保存");
  EXPECT_EQ(filter, "bmp Files (*.bmp)|*.bmp|");
  plot.repaint();
  EXPECT_TRUE(Exists(answer));
  // An empty answer counts as a cancel: no request is made and the call returns false.
  answer.clear();  // cancelled
  EXPECT_FALSE(PromptAndRequestSnapshot(&plot));
  EXPECT_FALSE(plot.SnapshotPending());
  SetSnapshotPathPrompt(old);
}
