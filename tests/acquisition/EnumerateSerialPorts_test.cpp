/*
 * Tests EnumerateSerialPorts with two pseudo-terminals from PtyPair, which must be reported under
 * the name "COM" plus their number. Both must be listed, the lower number first. A callback that
 * returns 0 stops the listing, and a null callback fails with errno EINVAL.
 */
#include "acquisition/EnumerateSerialPorts.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "tests/platform/PtyPair.h"

namespace {
struct Found {
  std::vector<std::string> names;
  int limit = 1 << 20;
  static int Add(void* user, const char* name) {
    auto* f = static_cast<Found*>(user);
    f->names.emplace_back(name);
    // Returns 0 once limit names are collected, which asks the enumerator to stop. With limit 1
    // only the first port is taken.
    return static_cast<int>(f->names.size()) < f->limit ? 1 : 0;
  }
};
}  // namespace

TEST(EnumerateSerialPorts, ListsRegisteredPortsAsComNamesInOrder) {
  PtyPair a, b;
  ASSERT_TRUE(a.ok() && b.ok());
  Found f;
  ASSERT_TRUE(EnumerateSerialPorts(&Found::Add, &f));
  std::string na = "COM" + std::to_string(a.number), nb = "COM" + std::to_string(b.number);
  auto ia = std::find(f.names.begin(), f.names.end(), na), ib = std::find(f.names.begin(), f.names.end(), nb);
  ASSERT_NE(ia, f.names.end());
  ASSERT_NE(ib, f.names.end());
  // The order of the names must follow the order of the pty numbers.
  EXPECT_EQ(ia < ib, a.number < b.number);

  Found one;
  one.limit = 1;
  ASSERT_TRUE(EnumerateSerialPorts(&Found::Add, &one));
  EXPECT_EQ(one.names.size(), 1u);
}

TEST(EnumerateSerialPorts, NullCallbackIsAnInvalidParameter) {
  errno = 0;
  EXPECT_FALSE(EnumerateSerialPorts(nullptr, nullptr));
  EXPECT_EQ(errno, EINVAL);
}
