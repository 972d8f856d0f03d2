#pragma once
// Waiting for a condition in a GoogleTest program. QTest's QTRY_* macros report to QTest's own
// log, which GoogleTest never reads: a QTRY_VERIFY that times out just returns from the test,
// which then passes. These wait the same way (up to 10 s, running the event loop) and fail here.
#include <gtest/gtest.h>

#include <QTest>

#define EXPECT_EVENTUALLY(cond) \
  EXPECT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(cond); }, 10000)) << "waited for: " #cond
#define ASSERT_EVENTUALLY(cond) \
  ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(cond); }, 10000)) << "waited for: " #cond
