#include <gtest/gtest.h>

#include <QApplication>

#include "TestEnv.h"

// Linked into every test program with its main().
#include "SanitizerOptions.inc"

int main(int argc, char** argv) {
  testenv::setUp();
  ::testing::InitGoogleTest(&argc, argv);
  int rc = 0;
  {
    QApplication app(argc, argv);
    rc = RUN_ALL_TESTS();
  }
  testenv::tearDown();
  return rc;
}
