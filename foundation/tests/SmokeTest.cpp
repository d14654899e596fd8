/*
 * Checks only that the test runner builds, links and runs.
 */
#include <gtest/gtest.h>
TEST(Smoke, Runs) { EXPECT_EQ(1 + 1, 2); }
