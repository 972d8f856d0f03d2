#pragma once
// Waiting on the event loop for a condition inside a GoogleTest test. QTest's QTRY_* macros
// report to QTest's own log and return quietly, which a GoogleTest run never sees as a failure.

#include <gtest/gtest.h>

#include <QTest>

// Fails the test (and leaves it) when the condition is not true within 10 s of event loop.
#define WAIT_FOR(condition) \
  ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(condition); }, 10000)) << "waited for " #condition
