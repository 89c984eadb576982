#pragma once
// Qt's QVERIFY and QCOMPARE (and the QTRY_ waits built on them) report a
// failure to Qt's own test log and return: a GoogleTest test that used them
// passed all the same. Every GUI test file gets this header first (the
// build force-includes it), so that they record a GoogleTest failure and
// then return as before.

#include <QTest>
#include <gtest/gtest.h>

#undef QVERIFY
#define QVERIFY(statement)                                   \
  do {                                                       \
    if (!static_cast<bool>(statement)) {                     \
      ADD_FAILURE() << "QVERIFY(" #statement ") failed";     \
      return;                                                \
    }                                                        \
  } while (false)

#undef QVERIFY2
#define QVERIFY2(statement, description)                                         \
  do {                                                                           \
    if (!static_cast<bool>(statement)) {                                         \
      ADD_FAILURE() << "QVERIFY(" #statement ") failed: " << (description);      \
      return;                                                                    \
    }                                                                            \
  } while (false)

#undef QCOMPARE
#define QCOMPARE(actual, expected)                                                     \
  do {                                                                                 \
    if (!((actual) == (expected))) {                                                   \
      ADD_FAILURE() << "QCOMPARE(" #actual ", " #expected ") failed";                  \
      return;                                                                          \
    }                                                                                  \
  } while (false)
