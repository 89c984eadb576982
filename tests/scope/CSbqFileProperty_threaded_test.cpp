// The oscilloscope's data-file pane and a frame grab's message from another
// thread.

#include <gtest/gtest.h>

#include <thread>

#include "SbqFilePaneTest.h"

// A frame grab posts WM_DATA_FILE_SAVED from its source thread after its
// last file: the pane lists the new file without a manual reload.
TEST_F(SbqFilePaneTest, AGrabsSavedMessageFromAnotherThreadReloadsTheTree) {
  QDir().mkpath(folder);
  ClickReload();
  ASSERT_EQ(tree.Find("grab.txt"), nullptr);
  CSbqRecordMng* sender = &Frame()->m_recordMng;
  std::thread grab([this, sender] {
    Touch(folder + "/grab.txt");
    PostWinMessage(pane, WM_DATA_FILE_SAVED, 0, reinterpret_cast<LPARAM>(sender));
  });
  grab.join();
  QTRY_VERIFY_WITH_TIMEOUT(tree.Find("grab.txt") != nullptr, 5000);
}
