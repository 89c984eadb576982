/*
 * Checks that a recording handler takes boxes from several threads and that the previous handler
 * returns once the recorder is destroyed.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/MessageBox.h"

TEST(MessageBox, RecorderTakesBoxesFromAnyThreadAndRestoresThePrevious) {
  MessageBoxHandler* before = SetMessageBoxHandler(nullptr);
  {
    RecordingMessageBoxHandler outer;
    {
      RecordingMessageBoxHandler rec;
      rec.QueueAnswer(IDNO);
      EXPECT_EQ(ShowMessageBox("first", "title", mb::YESNO), IDNO);
      std::vector<std::thread> workers;
      for (int i = 0; i < 4; ++i)
        workers.emplace_back([] {
          for (int k = 0; k < 50; ++k) ShowMessageBox("worker");
        });
      for (auto& t : workers) t.join();
      // The main thread shows 1 box and four workers show 50 each: 201 in all.
      EXPECT_EQ(rec.Boxes().size(), 201u);
      EXPECT_TRUE(rec.Saw("first"));
      EXPECT_EQ(rec.Boxes()[0].title, "title");
    }
    EXPECT_EQ(ShowMessageBox("to outer"), IDOK);
    EXPECT_TRUE(outer.Saw("to outer"));
  }
  SetMessageBoxHandler(before);
}
