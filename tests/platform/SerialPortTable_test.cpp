/*
 * Tests how serial nodes get port numbers: scans, registration, reserved numbers, a full table and
 * a live scan.
 */
#include "platform/SerialPortTable.h"

#include <gtest/gtest.h>
#include <unistd.h>

TEST(SerialPortTable, NumbersAreStableAndRealUartsKeepTheirOwn) {
  SerialPortTable t;
  // ttyS<n> takes number n + 1; the other nodes fill free numbers, ACM before USB and ACM2 before
  // ACM10.
  t.ApplyScan({"/dev/ttyUSB0", "/dev/ttyACM10", "/dev/ttyS0", "/dev/ttyACM2", "/dev/ttyS3"});
  EXPECT_EQ(t.NumberOf("/dev/ttyS0"), 1);
  EXPECT_EQ(t.NumberOf("/dev/ttyS3"), 4);
  EXPECT_EQ(t.NumberOf("/dev/ttyACM2"), 2);
  EXPECT_EQ(t.NumberOf("/dev/ttyACM10"), 3);
  EXPECT_EQ(t.NumberOf("/dev/ttyUSB0"), 5);
  EXPECT_EQ(t.Ports(), (std::vector<int>{1, 2, 3, 4, 5}));

  // Unplugged: gone from the list but the number stays reserved; a new
  // device does not take it, and the old one gets it back.
  t.ApplyScan({"/dev/ttyS0", "/dev/ttyS3", "/dev/ttyUSB0", "/dev/ttyACM10"});
  EXPECT_EQ(t.NodeOf(2), "");
  EXPECT_EQ(t.Ports(), (std::vector<int>{1, 3, 4, 5}));
  t.ApplyScan({"/dev/ttyS0", "/dev/ttyS3", "/dev/ttyUSB0", "/dev/ttyACM10", "/dev/ttyACM7"});
  // The freed number 2 stays reserved for ttyACM2, so the new node takes 6.
  EXPECT_EQ(t.NumberOf("/dev/ttyACM7"), 6);
  t.ApplyScan({"/dev/ttyS0", "/dev/ttyS3", "/dev/ttyUSB0", "/dev/ttyACM10", "/dev/ttyACM7", "/dev/ttyACM2"});
  EXPECT_EQ(t.NodeOf(2), "/dev/ttyACM2");
  EXPECT_EQ(SerialPortTable::PortName(12), "COM12");
}

TEST(SerialPortTable, RegisteredNodesStayAcrossScansUntilUnregistered) {
  SerialPortTable t;
  int a = t.Register("/dev/pts/7");
  EXPECT_EQ(a, 1);
  EXPECT_EQ(t.Register("/dev/pts/7"), 1);
  // The registered pty holds 1, so the scanned ttyS0 moves to the next free number.
  t.ApplyScan({"/dev/ttyS0"});  // wants 1, which is taken
  EXPECT_EQ(t.NumberOf("/dev/ttyS0"), 2);
  t.ApplyScan({});
  EXPECT_EQ(t.NodeOf(1), "/dev/pts/7");
  EXPECT_EQ(t.NodeOf(2), "");
  // A scanned node that the device manager asks for stays governed by scans.
  t.ApplyScan({"/dev/ttyACM0"});
  int acm = t.Register("/dev/ttyACM0");
  EXPECT_EQ(acm, t.NumberOf("/dev/ttyACM0"));
  t.ApplyScan({});
  // A registered node that came from a scan still disappears when a scan no longer lists it, and
  // registering it again restores the same number.
  EXPECT_EQ(t.NodeOf(acm), "");
  EXPECT_EQ(t.Register("/dev/ttyACM0"), acm);
  EXPECT_EQ(t.NodeOf(acm), "/dev/ttyACM0");
  t.Unregister(1);
  EXPECT_EQ(t.NodeOf(1), "");
  EXPECT_EQ(t.NumberOf("/dev/pts/7"), 0);
  // An empty node gets no number; 0 and 1025 map to no node.
  EXPECT_EQ(t.Register(""), 0);
  EXPECT_EQ(t.NodeOf(0), "");
  EXPECT_EQ(t.NodeOf(1025), "");
}

TEST(SerialPortTable, FullTableGivesNoNumber) {
  SerialPortTable t;
  for (int i = 1; i <= SerialPortTable::kLastPort; ++i) ASSERT_EQ(t.Register("/dev/x" + std::to_string(i)), i);
  // Once numbers 1 to kLastPort are all used, 0 means no number was given.
  EXPECT_EQ(t.Register("/dev/one-more"), 0);
}

TEST(SerialPortTable, UdevScanListsOnlyExistingSerialNodes) {
  SerialPortTable t;
  // Refresh reads the live system; the test only checks that each listed node exists and has a
  // serial-like name.
  ASSERT_TRUE(t.Refresh());
  for (int n : t.Ports()) {
    std::string node = t.NodeOf(n);
    EXPECT_EQ(access(node.c_str(), F_OK), 0) << node;
    EXPECT_TRUE(node.find("/ttyUSB") != std::string::npos || node.find("/ttyACM") != std::string::npos ||
                node.find("/ttyS") != std::string::npos)
        << node;
  }
}
