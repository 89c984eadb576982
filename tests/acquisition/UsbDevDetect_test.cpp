// Device detection: which tty devices belong to the family, their port
// numbers, notices of arrivals and removals, and the real udev paths.

#include "acquisition/UsbDevDetect.h"

#include <gtest/gtest.h>

#include "FakeUsbDevDetect.h"
#include "platform/MessageBox.h"
#include "platform/SerialPortTable.h"

// Vendor and product ids must match as whole strings: another product, another vendor, empty ids
// and a five-character vendor that starts with the right four all fail.
TEST(UsbDevDetect, OnlyTheFamilysIdsMatch) {
  struct Case {
    const char* vid;
    const char* pid;
    bool ours;
  } cases[] = {{"0483", "5740", true}, {"0483", "5741", false}, {"1a86", "5740", false},
               {"", "", false},        {"04830", "5740", false}};
  for (const Case& c : cases) EXPECT_EQ(IsUsbDevHardware({"/dev/x", c.vid, c.pid}), c.ours) << c.vid << ":" << c.pid;
}

TEST(UsbDevDetect, NoticesGiveThePortOfAFamilyDevice) {
  SerialPortTable& table = SerialPortTable::Global();
  // Take the numbers below 12, so that the device gets 12.
  std::vector<int> taken;
  // Placeholder nodes take each free number from 1 to 11, so the test device, registered next,
  // gets 12.
  for (int n = 1; n < 12; ++n)
    if (table.NodeOf(n).empty()) taken.push_back(table.Register("/dev/quivarel-test-hold-" + std::to_string(n)));
  const std::string node = "/dev/quivarel-test-acm";
  FakeUsbDevDetect d;
  d.Add(node, "0483", "5740");
  d.Add("/dev/quivarel-test-other", "0483", "5741");
  int ports[4], count = 4;
  // Only the family device counts; the other node's product id 5741 keeps it out of both the
  // result and the count.
  ASSERT_EQ(d.EnumeratePorts(ports, &count), 1);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(ports[0], 12);
  EXPECT_EQ(SerialPortTable::PortName(ports[0]), "COM12");
  for (int n : taken) table.Unregister(n);

  // An arrival notice resolves to 12 only for a listed node with the family's ids.
  EXPECT_EQ(d.GetComNumberFromName(Notice(node), devchange::kArrival), 12);
  EXPECT_EQ(d.GetComNumberFromName(Notice("/dev/quivarel-test-other", "0483", "5741"), devchange::kArrival), -1);
  EXPECT_EQ(d.GetComNumberFromName(Notice("/dev/quivarel-test-absent"), devchange::kArrival), -1);
  // A removal: the node is gone from the list; its number still identifies it.
  d.Remove(node);
  // After Remove the node is no longer listed, yet a removal with empty ids still finds 12 in the
  // port table; foreign ids, or a node never registered, give -1.
  EXPECT_EQ(d.GetComNumberFromName(Notice(node, "", ""), devchange::kRemoveComplete), 12);
  EXPECT_EQ(d.GetComNumberFromName(Notice(node, "1a86", "7523"), devchange::kRemoveComplete), -1);
  EXPECT_EQ(d.GetComNumberFromName(Notice("/dev/quivarel-never-seen"), devchange::kRemoveComplete), -1);
  table.Unregister(12);

  // Capacity: no more numbers than asked for.
  for (int i = 0; i < 3; ++i) d.Add("/dev/quivarel-test-many-" + std::to_string(i));
  // Three devices are listed, but the caller's capacity of 2 caps the result.
  count = 2;
  EXPECT_EQ(d.EnumeratePorts(ports, &count), 2);
  for (int i = 0; i < 3; ++i) table.Unregister(table.NumberOf("/dev/quivarel-test-many-" + std::to_string(i)));

  std::vector<UsbDevInfo> set = {{"/dev/a", "", ""}, {"/dev/ab", "", ""}};
  EXPECT_EQ(UsbDevDetect::FindDeviceInfo(set, "/dev/ab"), &set[1]);
  // Lookup compares whole node names: "/dev/" is a prefix of both entries but matches neither.
  EXPECT_EQ(UsbDevDetect::FindDeviceInfo(set, "/dev/"), nullptr);
}

TEST(UsbDevDetect, TheRealUdevPathsWorkOrSayWhy) {
  RecordingMessageBoxHandler boxes;
  UsbDevDetect d;
  std::vector<UsbDevInfo> set;
  if (d.ListDevices(&set)) {
    for (const UsbDevInfo& i : set) EXPECT_FALSE(i.node.empty());
    int ports[10], count = 10;
    EXPECT_GE(d.EnumeratePorts(ports, &count), 0);
  }
  if (d.RegisterNotification()) {
    EXPECT_GE(d.NotificationFd(), 0);
    std::vector<std::pair<uint32_t, UsbDevBroadcast>> notices;
    EXPECT_GE(d.ReadNotifications(&notices), 0);  // never waits
  } else {
    ASSERT_EQ(boxes.Texts().size(), 1u);
    // rfind at position 0 checks that the box text starts with the prefix.
    EXPECT_EQ(boxes.Texts()[0].rfind("Can't register device notification: ", 0), 0u);
  }
}
