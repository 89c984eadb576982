// The recorder's WAV import on sox-made files: the tracks hold what sox
// decodes, sample for sample; broken and refused headers; cancel; the
// program quitting during an import.

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "RecorderRig.h"
#include "framework/CmdTarget.h"
#include "plot/PlotCommands.h"
#include "wavedata/ImportHeader.h"
#include "ImagePixels.h"

namespace {

// Each test builds one of these. It adds a temp folder for every file a test writes, whether
// sox-made or hand-edited, and it sets the import's close interval to 20 before anything is
// imported.
struct ImportRig : RecorderRig {
  ImportRig() : RecorderRig(1000) { centre.m_import.SetCloseInterval(20); }
  std::string dir = testenv::makeTempDir("imp");

  // Makes dir/name with sox from a noise signal; false when sox fails.
  std::string Sox(const std::string& name, const std::string& format, const std::string& synth = "0.05") {
    const std::string path = dir + "/" + name;
    // -D turns off sox's dither, so the written samples are exactly what a later decode returns.
    // stderr is discarded, so a failure shows only in rc. The synth length takes seconds ("0.05")
    // or samples with an "s" suffix: at 48000 Hz, "2500000s" makes 2,500,000 frames.
    const int rc = testenv::runCommand("sox -D -n " + format + " '" + path + "' synth " + synth +
                                       " whitenoise vol 0.9 2>/dev/null");
    return rc == 0 ? path : std::string();
  }
  // The file's samples as sox decodes them, per channel, at the file's depth.
  static std::vector<std::vector<int32_t>> Decode(const std::string& path, int channels, int bits) {
    std::string raw;
    // sox scales every depth up to a full signed 32-bit sample, so the arithmetic shift below
    // brings it back to the file's own depth while keeping the sign. For a 16-bit file that is v
    // >> 16, and for an 8-bit file v >> 24.
    testenv::runCommand("sox -D '" + path + "' -t raw -e signed-integer -b 32 -L -", &raw);
    std::vector<std::vector<int32_t>> ch(static_cast<size_t>(channels));
    // A trailing partial sample is dropped. Samples are interleaved, so for stereo, sample 0 goes
    // to channel 0, sample 1 to channel 1, and sample 2 to channel 0 again.
    const size_t n = raw.size() / 4;
    for (size_t i = 0; i < n; ++i) {
      int32_t v;
      std::memcpy(&v, raw.data() + 4 * i, 4);
      ch[i % static_cast<size_t>(channels)].push_back(v >> (32 - bits));
    }
    return ch;
  }
  // Runs an import; cancelAt >= 0 clicks "取消" once the progress has reached it.
  bool Run(const std::string& path, int cancelAt) {
    QTimer poll;
    // The timer fires every 1 ms while ImportFile runs the dialog's event loop. It stops itself
    // before clicking, so the button is clicked only once.
    if (cancelAt >= 0) {
      poll.setInterval(1);
      QObject::connect(&poll, &QTimer::timeout, [&] {
        CJlyLoadFilePro* d = centre.m_import.Dialog();
        if (d && d->isVisible() && d->Progress() >= cancelAt) {
          poll.stop();
          QTest::mouseClick(d->findChild<QPushButton*>("cancel"), Qt::LeftButton);
        }
      });
      poll.start();
    }
    return centre.ImportFile(path);
  }
  // Runs without cancelling and gives 1 on success, 0 on failure.
  int Import(const std::string& path) { return Run(path, -1) ? 1 : 0; }
  // A pair, so that two x-ranges can be compared whole with EXPECT_EQ.
  std::pair<double, double> XRange() {
    double a = 0, b = 0;
    view.Plot()->GetXRange(&a, &b);
    return {a, b};
  }
};

// A missing file reads as an empty string.
std::string Bytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), {}};
}
void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
// Writes v little-endian at byte offset at: 0x7FFFFFFF becomes FF FF FF 7F. The string must
// already hold at + 4 bytes, since operator[] does no bounds check.
void Put32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
}

}  // namespace

// Depths 8, 16, 24 and 32, mono and stereo, at rates from 8 kHz to 192 kHz.
TEST(Import, SoxFilesImportSampleExactIntoFileBackedTracks) {
  struct Case {
    const char* name;
    const char* format;
    int channels, bits, rate;
  };
  const Case cases[] = {
      {"u8mono8k.wav", "-r 8000 -c 1 -b 8 -e unsigned-integer", 1, 8, 8000},
      {"s16stereo48k.wav", "-r 48000 -c 2 -b 16", 2, 16, 48000},
      {"s16mono44k.wav", "-r 44100 -c 1 -b 16", 1, 16, 44100},
      {"s24ext96k.wav", "-r 96000 -c 2 -b 24", 2, 24, 96000},  // sox writes 24 bits as extensible
      {"s24plain192k.wav", "-r 192000 -c 1 -b 24 -t wavpcm", 1, 24, 192000},
      {"s32stereo22k.wav", "-r 22050 -c 2 -b 32", 2, 32, 22050},
      {"u8stereo16k.wav", "-r 16000 -c 2 -b 8 -e unsigned-integer", 2, 8, 16000},
  };
  ImportRig r;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = r.Sox(c.name, c.format);
    ASSERT_FALSE(path.empty());
    // On failure, the message box texts are printed to show why the import was refused.
    ASSERT_EQ(r.Import(path), 1) << ::testing::PrintToString(r.boxes.Texts());
    const auto want = ImportRig::Decode(path, c.channels, c.bits);
    const int64_t frames = static_cast<int64_t>(want[0].size());
    // The checks below read 100 frames at frames / 2 and at frames - 120, so the file needs well
    // over 120 frames. At 8000 Hz the default 0.05 s gives 400.
    ASSERT_GT(frames, 300);
    std::vector<std::string> names;
    // Track names are the path, "+chn" and the channel number counted from 1, e.g.
    // "<dir>/s16stereo48k.wav+chn2".
    for (int ch = 0; ch < c.channels; ++ch) names.push_back(path + "+chn" + std::to_string(ch + 1));
    EXPECT_EQ(r.centre.m_waveMng.TrackNames(), names);
    EXPECT_EQ(r.centre.m_waveMng.GetTrackLabel(names[0]), "CH1");
    EXPECT_EQ(r.centre.m_waveMng.GetTrackAxis(names[0]), -1);
    EXPECT_EQ(r.centre.m_waveMng.GetTrackParam(names[0]), c.rate);
    for (int ch = 0; ch < c.channels; ++ch) {
      EXPECT_EQ(r.TrackFrames(names[ch], c.rate), frames);
      const auto& s = want[static_cast<size_t>(ch)];
      // The index is clamped, so a read outside the file compares against the first or last
      // sample.
      auto sample = [&](int64_t i) { return static_cast<double>(s[static_cast<size_t>(std::clamp<int64_t>(i, 0, frames - 1))]); };
      for (int64_t at : {int64_t{2}, frames / 2, frames - 120})
        EXPECT_TRUE(r.TrackHolds(names[ch], at, 100, sample, c.rate)) << "channel " << ch << " at " << at;
    }
    if (c.channels == 2) {
      EXPECT_EQ(r.centre.m_waveMng.GetTrackAxis(names[1]), 1);
    }
    char size[64];
    // The view names the file and its size with two decimals: a 1,572,864-byte file reads "   1.50
    // MB".
    std::snprintf(size, sizeof size, "   %0.2f MB", static_cast<double>(Bytes(path).size()) / 1048576.0);
    EXPECT_EQ(r.view.GetViewText(), path + size);
    const auto [x0, x1] = r.XRange();
    EXPECT_EQ(x0, 0);
    // The range is in nanoseconds. At 8000 Hz, one block of 1,048,576 frames spans about 1.31e11
    // ns.
    EXPECT_GE(x1, 1048576.0 / c.rate * 1e9);  // one block, snapped up
    EXPECT_TRUE(r.boxes.Texts().empty());
  }
}

// With 1,048,576 frames per block, the 2,500,000 frames fill two whole blocks and leave 402,848
// frames in a third.
TEST(Import, AFileOfSeveralBlocksIsWholeAcrossTheBlockBoundaries) {
  ImportRig r;
  const std::string path = r.Sox("long.wav", "-r 48000 -c 2 -b 16", "2500000s");
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(r.Import(path), 1);
  const auto want = ImportRig::Decode(path, 2, 16);
  ASSERT_EQ(want[0].size(), 2500000u);
  for (int ch = 0; ch < 2; ++ch) {
    const std::string name = path + "+chn" + std::to_string(ch + 1);
    EXPECT_EQ(r.TrackFrames(name), 2500000);
    auto sample = [&](int64_t i) { return static_cast<double>(want[static_cast<size_t>(ch)][static_cast<size_t>(i)]); };
    // The first two windows start 50 frames before each block boundary, so they straddle it.
    for (int64_t at : {int64_t{1048576 - 50}, int64_t{2 * 1048576 - 50}, int64_t{2500000 - 120}})
      EXPECT_TRUE(r.TrackHolds(name, at, 100, sample)) << ch << " " << at;
  }
  EXPECT_GE(r.XRange().second, 3 * 1048576.0 / 48000 * 1e9);
}

TEST(Import, TruncatedAndOverClaimingFilesImportOnlyTheFramesTheyHold) {
  ImportRig r;
  // 0.125 s at 8000 Hz makes 1000 stereo 16-bit frames: 4000 data bytes after the 44-byte header.
  const std::string src = r.Sox("full.wav", "-r 8000 -c 2 -b 16", "0.125");
  ASSERT_FALSE(src.empty());
  const auto want = ImportRig::Decode(src, 2, 16);
  std::string b = Bytes(src);
  ASSERT_EQ(b.size(), 44u + 4000u);
  struct Case {
    const char* name;
    std::string bytes;
    int64_t frames, claimed;
  };
  std::string claims = b;
  Put32(claims, 40, 0x7FFFFFFF);  // a streaming writer's "unknown" size
  // Frame 701 is cut after 3 of its 4 bytes, so only 700 frames are whole.
  std::string odd = b.substr(0, 44 + 4 * 700 + 3);  // a frame cut in the middle
  const Case cases[] = {{"cut.wav", b.substr(0, 44 + 4 * 600), 600, 1000},
                        {"claims.wav", claims, 1000, 0x7FFFFFFF / 4},
                        {"odd.wav", odd, 700, 1000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = r.dir + "/" + c.name;
    Write(path, c.bytes);
    r.boxes.Clear();
    ASSERT_EQ(r.Import(path), 1);
    // The user is told what was read of what the header claims.
    EXPECT_EQ(r.boxes.Texts(), std::vector<std::string>{"文件头声明" + std::to_string(c.claimed) + "帧，只读到" +
                                                        std::to_string(c.frames) + "帧并已载入：" + path});
    for (int ch = 0; ch < 2; ++ch) {
      const std::string name = path + "+chn" + std::to_string(ch + 1);
      EXPECT_EQ(r.TrackFrames(name, 8000), c.frames);
      // Any index at or past the frames read gives 1e9, which no 16-bit sample can match. The
      // window read from frames - 102 lies wholly inside the frames the file holds.
      auto sample = [&](int64_t i) { return i < c.frames ? static_cast<double>(want[static_cast<size_t>(ch)][static_cast<size_t>(std::max<int64_t>(i, 0))]) : 1e9; };
      EXPECT_TRUE(r.TrackHolds(name, c.frames - 102, 100, sample, 8000));
    }
  }
}

TEST(Import, RefusedHeadersSayWhyAndLeaveTheTracksAsTheyWere) {
  ImportRig r;
  const std::string good = r.Sox("good.wav", "-r 8000 -c 2 -b 16");
  ASSERT_EQ(r.Import(good), 1);
  const auto before = r.centre.m_waveMng.TrackNames();
  const auto xBefore = r.XRange();
  const std::string textBefore = r.view.GetViewText();

  std::string zero = Bytes(good);
  zero[22] = 0;  // channels
  zero[32] = 0;  // block align
  std::string badAlign = Bytes(good);
  // A stereo 16-bit frame is 4 bytes, so an align of 3 matches no supported layout.
  badAlign[32] = 3;
  std::string noRate = Bytes(good);
  // The sample rate field sits at byte offset 24.
  Put32(noRate, 24, 0);
  // The header alone: the data chunk claims 4000 bytes but none follow.
  std::string noData = Bytes(good).substr(0, 44);
  std::string partFrame = Bytes(good).substr(0, 44 + 3);  // less than one stereo frame
  // The data size is set to 3 as well, so the header agrees that less than one frame is present.
  Put32(partFrame, 40, 3);
  const std::string zeroPath = r.dir + "/zero.wav", alignPath = r.dir + "/align.wav", junk = r.dir + "/junk.wav";
  const std::string ratePath = r.dir + "/rate0.wav", emptyPath = r.dir + "/empty.wav", partPath = r.dir + "/part.wav";
  Write(zeroPath, zero);
  Write(alignPath, badAlign);
  // The RIFF and WAVE tags are present, but no usable chunks follow them.
  Write(junk, "RIFF....WAVEnot a wave file at all, no chunks that matter");
  Write(ratePath, noRate);
  Write(emptyPath, noData);
  Write(partPath, partFrame);
  struct Case {
    std::string path;
    std::string message;
  };
  const Case cases[] = {
      {r.Sox("three.wav", "-r 8000 -c 3 -b 16"), "该版本只支持2个通道载入！"},
      {r.Sox("float.wav", "-r 8000 -c 1 -e floating-point -b 32"), "只支持8、16、24、32位整数PCM的WAV文件载入！"},
      {alignPath, "只支持8、16、24、32位整数PCM的WAV文件载入！"},
      {zeroPath, "无法读取该WAV文件：" + zeroPath},
      {junk, "无法读取该WAV文件：" + junk},
      {r.dir + "/missing.wav", "无法读取该WAV文件：" + r.dir + "/missing.wav"},
      {ratePath, "不支持采样率为0 Hz的WAV文件载入！"},
      {emptyPath, "该WAV文件没有可载入的数据：" + emptyPath},
      {partPath, "该WAV文件没有可载入的数据：" + partPath},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    ASSERT_FALSE(c.path.empty());
    r.boxes.Clear();
    // The progress dialog closes by itself; the import says why.
    EXPECT_EQ(r.Import(c.path), 0);
    // Waits for a message text, then requires it to be the only one shown.
    ASSERT_TRUE(RecorderRig::WaitFor([&] { return !r.boxes.Texts().empty(); }));
    EXPECT_EQ(r.boxes.Texts(), std::vector<std::string>{c.message});
    // A refused file must leave the tracks, x-range and view text exactly as the earlier good
    // import left them.
    EXPECT_EQ(r.centre.m_waveMng.TrackNames(), before);
    EXPECT_EQ(r.XRange(), xBefore);
    EXPECT_EQ(r.view.GetViewText(), textBefore) << "a refused file is not named as shown";
    EXPECT_FALSE(r.centre.m_import.IsBusy());
  }
}

TEST(Import, CancelRemovesTheImportsTracksAndKeepsTheXRange) {
  ImportRig r;
  // 3,000,000 frames at 1,048,576 per block: two whole blocks and 902,848 frames in a third.
  const std::string path = r.Sox("big.wav", "-r 48000 -c 2 -b 16", "3000000s");
  ASSERT_FALSE(path.empty());
  ASSERT_EQ(r.Import(r.Sox("small.wav", "-r 8000 -c 1 -b 16")), 1);
  const auto xBefore = r.XRange();
  EXPECT_FALSE(r.Run(path, 33));  // during the second of three blocks
  EXPECT_FALSE(r.centre.m_import.IsBusy());
  // No track is left, not even the small file's.
  EXPECT_TRUE(r.centre.m_waveMng.TrackNames().empty());
  EXPECT_EQ(r.XRange(), xBefore);
  char size[64];
  std::snprintf(size, sizeof size, "   %0.2f MB", static_cast<double>(Bytes(path).size()) / 1048576.0);
  EXPECT_EQ(r.view.GetViewText(), path + size);  // also after a cancel
  // Escape cancels too, and the next import works.
  QTimer::singleShot(30, [&] { QTest::keyClick(r.centre.m_import.Dialog(), Qt::Key_Escape); });
  EXPECT_FALSE(r.centre.ImportFile(path));
  EXPECT_TRUE(r.centre.m_waveMng.TrackNames().empty());
  EXPECT_EQ(r.Import(path), 1);
  EXPECT_EQ(r.TrackFrames(path + "+chn2"), 3000000);
}

TEST(Import, EnterDoesNotEndTheDialogAndRecordingIsRefusedWhileImporting) {
  ImportRig r;
  const std::string path = r.Sox("big.wav", "-r 48000 -c 2 -b 16", "2200000s");
  ASSERT_FALSE(path.empty());
  bool refused = false, stillOpen = false;
  // Runs 5 ms into the import, while its dialog is up. Return must leave the dialog open, and a
  // recording start must be refused with the message checked below.
  QTimer::singleShot(5, [&] {
    QTest::keyClick(r.centre.m_import.Dialog(), Qt::Key_Return);
    stillOpen = r.centre.m_import.Dialog()->isVisible();
    r.centre.m_bCh1 = true;
    refused = !r.centre.StartRecord(recordflags::WriteFile);
  });
  EXPECT_TRUE(r.centre.ImportFile(path));
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(refused);
  EXPECT_TRUE(r.boxes.Saw("正在导入文件，导入结束后才能记录！"));
  // The refused recording did not disturb the import: all 2,200,000 frames arrive.
  EXPECT_EQ(r.TrackFrames(path + "+chn1"), 2200000);
}

TEST(Import, AnImportIntoAZoomedInViewIsDrawnAtOnce) {
  ImportRig r;
  r.view.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&r.view));
  // Two mono files of a constant level, above the zero line, then below it,
  // that fill the views the imports give them (one block, then two).
  const std::string high = r.dir + "/high.wav", low = r.dir + "/low.wav";
  // A sine of amplitude 0, shifted by 0.25, gives a constant level a quarter of full scale above
  // zero. At 8000 Hz, 131.072 s is exactly 1,048,576 frames, one block. The low file's 237.5 s
  // makes 1,900,000 frames, which need a second block.
  ASSERT_EQ(testenv::runCommand("sox -D -n -r 8000 -c 1 -b 16 '" + high + "' synth 131.072 sine 0 dcshift 0.25"), 0);
  ASSERT_EQ(testenv::runCommand("sox -D -n -r 8000 -c 1 -b 16 '" + low + "' synth 237.5 sine 0 dcshift -0.25"), 0);
  ASSERT_EQ(r.Import(high), 1);
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(ExecuteCommand(&r.view, ID_PLOT_ZOOM_IN_X));
  const IRect pr = r.view.Plot()->PlotRect();
  const QRect area(pr.left + 2, pr.top + 2, pr.Width() - 4, pr.Height() - 4);
  // Both halves stay 2 pixels clear of the centre line, so a trace on that line is not counted.
  const QRect upper(area.left(), area.top(), area.width(), area.height() / 2 - 2);
  const QRect lower(area.left(), area.center().y() + 2, area.width(), area.height() / 2 - 2);
  const QPoint at = r.view.Plot()->mapTo(&r.view, QPoint(0, 0));
  // What the screen shows of the view's plot, after the events due now.
  auto screen = [&] {
    QTest::qWait(50);
    return QGuiApplication::primaryScreen()->grabWindow(r.view.winId()).toImage().copy(
        QRect(at, r.view.Plot()->size()));
  };
  const QRgb cyan = qRgb(0, 255, 255);
  QImage shown = screen();
  ASSERT_GT(CountColour(shown, upper, cyan), area.width() / 2);
  ASSERT_EQ(CountColour(shown, lower, cyan), 0);

  ASSERT_EQ(r.Import(low), 1);
  shown = screen();
  EXPECT_EQ(CountColour(shown, upper, cyan), 0) << "the earlier file's trace is gone";
  EXPECT_GT(CountColour(shown, lower, cyan), area.width() / 2) << "the imported file is drawn";
}

TEST(Import, QuittingDuringAnImportEndsItCleanly) {
  // Held in a unique_ptr so the rig can be destroyed at a chosen point inside the test.
  auto r = std::make_unique<ImportRig>();
  const std::string path = r->Sox("big.wav", "-r 48000 -c 2 -b 16", "3000000s");
  ASSERT_FALSE(path.empty());
  // exit(0) is queued 20 ms into the import. ImportFile must then return false and leave no
  // tracks.
  QTimer::singleShot(20, [] { QCoreApplication::exit(0); });
  EXPECT_FALSE(r->centre.ImportFile(path));
  EXPECT_TRUE(r->centre.m_waveMng.TrackNames().empty());
  r.reset();  // the centre goes at once, its worker joined
}
