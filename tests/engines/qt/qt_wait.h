#pragma once
// Waiting for a condition in a GoogleTest program. QTest's QTRY_* macros report to QTest's own
// log, which GoogleTest never reads: a QTRY_VERIFY that times out just returns from the test,
// which then passes. These wait the same way (running the event loop) and fail here, for up to
// 30 s: a condition that holds ends the wait at once, and a busy machine takes its time.
#include <gtest/gtest.h>

#include <QTest>

#define EXPECT_EVENTUALLY(cond) \
  EXPECT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(cond); }, 30000)) << "waited for: " #cond
#define ASSERT_EVENTUALLY(cond) \
  ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(cond); }, 30000)) << "waited for: " #cond
