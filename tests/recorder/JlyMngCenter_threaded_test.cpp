// The recorder centre on the fake sound card: what a recording writes and
// what its tracks hold, the tail at a stop, the roll-over, write failures,
// refusals and the view following the data.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "RecorderRig.h"

// The rig's block is 1000 frames. While recording, the view shows the path followed by the
// recording suffix.
TEST(JlyMngCenter, StopHandsOnThePartFilledBlockOnceAndTheTracksHoldTheFile) {
  RecorderRig r(1000);
  ASSERT_TRUE(r.Start(true, true));
  EXPECT_TRUE(r.centre.IsRecording());
  EXPECT_EQ(r.view.GetViewText(), r.centre.m_recordMng.GetPath() + "  记录中...");
  // Block by block: after each whole block the file holds exactly it.
  for (int b = 0; b < 3; ++b) {
    ASSERT_TRUE(r.Feed(b * 1000, 1000));
    ASSERT_TRUE(RecorderRig::WaitFor([&] { return r.TrackFrames("CH1") == (b + 1) * 1000; }));
    ExpectSignalFile(rectest::ReadWithSox(r.centre.m_recordMng.GetPath()), 2, 0, (b + 1) * 1000);
  }
  // The half block is flushed only by StopRecord, so the file and the tracks reach 3500 frames
  // only after the stop.
  ASSERT_TRUE(r.Feed(3000, 500));  // half a block waits in the capture buffer
  r.centre.StopRecord();
  EXPECT_FALSE(r.centre.IsRecording());
  const std::string path = r.centre.m_recordMng.GetPath();
  ExpectSignalFile(rectest::ReadWithSox(path), 2, 0, 3500);
  EXPECT_EQ(r.TrackFrames("CH1"), 3500);
  EXPECT_EQ(r.TrackFrames("CH2"), 3500);
  // Windows of 198 frames: the one at 980 crosses the first block boundary, and the one at 3300
  // runs into the flushed half block that begins at 3000.
  for (int64_t at : {0, 980, 3300}) {
    EXPECT_TRUE(r.TrackHolds("CH1", at, 198, rectest::Left)) << at;
    EXPECT_TRUE(r.TrackHolds("CH2", at, 198, rectest::Right)) << at;
  }
  EXPECT_EQ(r.view.GetViewText(), path);
  // One file was written, so the pane's count is 1.
  EXPECT_EQ(r.pane.count.load(), 1);
  EXPECT_EQ(r.centre.DroppedBlocks(), 0);
  EXPECT_TRUE(r.fake.LastDevice()->IsClosed());
}

TEST(JlyMngCenter, OneChannelMakesAMonoFileOfThatChannelAndOneTrack) {
  for (int ch : {0, 1}) {
    SCOPED_TRACE(ch);
    RecorderRig r(1000);
    ASSERT_TRUE(r.Start(ch == 0, ch == 1));
    ASSERT_TRUE(r.Feed(0, 2000));
    r.centre.StopRecord();
    ExpectSignalFile(rectest::ReadWithSox(r.centre.m_recordMng.GetPath()), 1, 0, 2000, ch);
    EXPECT_EQ(r.centre.m_waveMng.TrackNames(), std::vector<std::string>{ch == 0 ? "CH1" : "CH2"});
    // The window 1900 to 1997 ends in the last block fed.
    EXPECT_TRUE(r.TrackHolds(ch == 0 ? "CH1" : "CH2", 1900, 98, ch == 0 ? rectest::Left : rectest::Right));
  }
}

TEST(JlyMngCenter, RollOverGoesOnInANewFileAndTheTracksHaveNoGap) {
  RecorderRig r(1000);
  // 12,800 bytes hold 3200 stereo frames, so three 1000-frame blocks fit and a fourth starts a new
  // file. Ten blocks plus 300 frames then make files of 3000, 3000, 3000 and 1300 frames.
  r.centre.m_recordMng.SetFileLimit(3200 * 4);  // three blocks per file
  ASSERT_TRUE(r.Start(true, true));
  for (int b = 0; b < 10; ++b) ASSERT_TRUE(r.Feed(b * 1000, 1000));
  ASSERT_TRUE(r.Feed(10000, 300));
  ASSERT_TRUE(RecorderRig::WaitFor([&] { return r.TrackFrames("CH1") == 10000; }));
  // Three files are finished while recording; the fourth is finished by the stop, which brings the
  // count to 4.
  ASSERT_TRUE(RecorderRig::WaitFor([&] { return r.pane.count.load() == 3; })) << r.pane.count.load();
  r.centre.StopRecord();
  const std::vector<std::string> files = r.centre.m_recordMng.GetFiles();
  ASSERT_EQ(files.size(), 4u);
  int64_t at = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const rectest::SoxFile f = rectest::ReadWithSox(files[i]);
    ExpectSignalFile(f, 2, at, i + 1 < files.size() ? 3000 : 1300);
    at += f.Frames();
  }
  EXPECT_EQ(r.pane.count.load(), 4);
  EXPECT_EQ(r.TrackFrames("CH2"), 10300);
  // Each window starts 100 frames before a file boundary, so the tracks must join across it.
  for (int64_t boundary : {3000, 6000, 9000}) {
    EXPECT_TRUE(r.TrackHolds("CH2", boundary - 100, 198, rectest::Right)) << boundary;
  }
}

TEST(JlyMngCenter, AWriteFailureStopsWithAMessageKeepsTheFileAndTheNextRecordingWorks) {
  RecorderRig r(1000);
  ASSERT_TRUE(r.Start(true, true));
  std::string path = r.centre.m_recordMng.GetPath();
  {
    // 44 + 18,000 bytes is the header plus 4500 frames. The write of the fifth block fills only
    // half of it and then fails. The limit holds only inside this scope.
    rectest::FileSizeLimit limit(44 + 4500 * 4);
    for (int b = 0; b < 6; ++b) ASSERT_TRUE(r.Feed(b * 1000, 1000));
    ASSERT_TRUE(RecorderRig::WaitFor([&] { return !r.centre.IsRecording() && r.pane.count.load() == 1; }));
  }
  ASSERT_TRUE(RecorderRig::WaitFor([&] { return r.fake.LastDevice()->IsClosed(); }));
  ASSERT_EQ(r.boxes.Texts().size(), 1u);
  EXPECT_NE(r.boxes.Texts()[0].find(path), std::string::npos) << r.boxes.Texts()[0];
  // Four whole blocks and the half block that fitted; the tracks hold the same.
  ExpectSignalFile(rectest::ReadWithSox(path), 2, 0, 4500);
  EXPECT_EQ(r.TrackFrames("CH1"), 4500);

  ASSERT_TRUE(r.Start(true, true));
  // A new recording gets a new file, and the count of shown messages stays at 1.
  EXPECT_NE(r.centre.m_recordMng.GetPath(), path);
  ASSERT_TRUE(r.Feed(0, 1000));
  r.centre.StopRecord();
  ExpectSignalFile(rectest::ReadWithSox(r.centre.m_recordMng.GetPath()), 2, 0, 1000);
  EXPECT_EQ(r.boxes.Texts().size(), 1u);
}

TEST(JlyMngCenter, AStartThatFailsLeavesNoFileAndNothingRunning) {
  RecorderRig r(1000);
  r.fake.check = [](const std::string&, AudioDirection, const AudioFormat&) { return -16; };  // busy
  EXPECT_FALSE(r.Start(true, true));
  EXPECT_FALSE(r.centre.IsRecording());
  // The shell test succeeds only when the record folder has no entries at all.
  EXPECT_EQ(testenv::runCommand("test -z \"$(ls -A '" + r.folder + "')\""), 0) << "an empty record file was left";
  EXPECT_FALSE(r.Start(false, false));  // no channel chosen
}

TEST(JlyMngCenter, ImportAndRecordingRefuseEachOther) {
  RecorderRig r(1000);
  ASSERT_TRUE(r.Start(true, false));
  EXPECT_FALSE(r.centre.ImportFile(r.folder + "/x.wav"));
  EXPECT_EQ(r.boxes.Texts(), std::vector<std::string>{"正在记录，记录结束后才能导入文件！"});
  EXPECT_TRUE(r.centre.IsRecording());
  r.centre.StopRecord();
}

TEST(JlyMngCenter, TheWindowFollowsTheNewestDataUntilTheUserLooksAtOlderData) {
  RecorderRig r(1000);
  ASSERT_TRUE(r.Start(true, true));
  AdvPlot* plot = r.view.Plot();
  // Nanoseconds per 1000-frame block at 48000 Hz: about 20,833,333.
  const double span = 1000 / 48000.0 * 1e9;
  double lo = 0, hi = 0;
  plot->GetXRange(&lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_GE(hi, 20 * span);
  const double width = hi - lo;
  for (int b = 0; b < 40; ++b) ASSERT_TRUE(r.Feed(b * 1000, 1000));
  ASSERT_TRUE(RecorderRig::WaitFor([&] { return r.TrackFrames("CH1") == 40000; }));
  // The window scrolls in whole divisions: its right edge lies within one
  // division after the newest sample.
  plot->GetXRange(&lo, &hi);
  EXPECT_GE(hi, 40 * span - 1);
  // A division is a tenth of the width, so after 40 blocks the right edge lies between 40 * span
  // and 40 * span + width / 10.
  EXPECT_LT(hi, 40 * span + width / 10);
  EXPECT_NEAR(hi - lo, width, 1);

  // Moving the window back to the start stops the following: the five further blocks must leave it
  // at 0.
  plot->SetXRange(0, width, false, false);  // back to the start
  for (int b = 40; b < 45; ++b) ASSERT_TRUE(r.Feed(b * 1000, 1000));
  ASSERT_TRUE(RecorderRig::WaitFor([&] { return r.TrackFrames("CH1") == 45000; }));
  plot->GetXRange(&lo, &hi);
  EXPECT_EQ(lo, 0);
  EXPECT_NEAR(hi, width, 1);
  r.centre.StopRecord();
}

TEST(JlyMngCenter, AnOverrunIsShownAndItsShortBlockKeepsFilesAndTracksInStep) {
  RecorderRig r(1000);
  // 12,000 bytes hold 3000 stereo frames per file.
  r.centre.m_recordMng.SetFileLimit(3000 * 4);
  ASSERT_TRUE(r.Start(true, true));
  ASSERT_TRUE(r.Feed(0, 1600));
  r.fake.LastDevice()->FeedError(-EPIPE);  // hands on the 600 frames in hand
  // 1600 frames are fed, the overrun hands on the 600 in hand, and three more blocks follow: 4600
  // frames in all, split 3000 and 1600 across two files.
  for (int b = 0; b < 3; ++b) ASSERT_TRUE(r.Feed(1600 + b * 1000, 1000));
  ASSERT_TRUE(RecorderRig::WaitFor([&] { return r.TrackFrames("CH1") == 4600; }));
  ASSERT_TRUE(RecorderRig::WaitFor([&] { return r.view.GetViewText().find("溢出 1 次") != std::string::npos; }))
      << r.view.GetViewText();
  r.centre.StopRecord();
  EXPECT_EQ(r.view.GetViewText(), r.centre.m_recordMng.GetPath() + "  (溢出 1 次)");
  const std::vector<std::string> files = r.centre.m_recordMng.GetFiles();
  ASSERT_EQ(files.size(), 2u);
  ExpectSignalFile(rectest::ReadWithSox(files[0]), 2, 0, 3000);
  ExpectSignalFile(rectest::ReadWithSox(files[1]), 2, 3000, 1600);
  // The windows at 1500, 2900 and 4300 read across the short block's end at 1600, the file
  // boundary at 3000, and the second file.
  EXPECT_TRUE(r.TrackHolds("CH1", 1500, 198, rectest::Left));
  EXPECT_TRUE(r.TrackHolds("CH2", 2900, 198, rectest::Right));
  EXPECT_TRUE(r.TrackHolds("CH1", 4300, 198, rectest::Left));
}
