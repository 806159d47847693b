/*
 * Pins down two helpers with literal inputs and expected results: a formatter that checks its
 * arguments against the format string, and conversions from double to integer that clamp instead
 * of overflowing. A refused format comes back as its own text, so those rows expect the input
 * string unchanged. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/convert.h"
#include "platform/fmt.h"

TEST(CheckedFormat, AcceptsMatchingConversionsOnly) {
  struct Row {
    const char* fmt;
    std::string expect;
  };
  EXPECT_EQ(Fmt_Checked("%s line %d", "a.nc", 12), "a.nc line 12");
  EXPECT_EQ(Fmt_Checked("T%d <> %d", 3, 5), "T3 <> 5");
  EXPECT_EQ(Fmt_Checked("%.2f%%", 1.5), "1.50%");
  // Wrong kinds, counts or forbidden conversions print the text literally.
  EXPECT_EQ(Fmt_Checked("%s", 5), "%s");
  EXPECT_EQ(Fmt_Checked("%d %d", 5), "%d %d");
  EXPECT_EQ(Fmt_Checked("%n%d", 5), "%n%d");
  EXPECT_EQ(Fmt_Checked("%*d", 5), "%*d");
  EXPECT_EQ(Fmt_Checked("100%"), "100%");
  EXPECT_TRUE(Fmt_Matches("%s %d", "x", 1));
  EXPECT_FALSE(Fmt_Matches("%s %s", "x", 1));
}

// Huge widths and precisions would make snprintf run for minutes; they are
// refused like any other mismatch, while the largest accepted ones still fit.
TEST(CheckedFormat, RefusesFieldsBeyondTheBuffer) {
  EXPECT_EQ(Fmt_Checked("%.999999999f", 1.0), "%.999999999f");
  EXPECT_EQ(Fmt_Checked("%-2147483647s", "x"), "%-2147483647s");
  EXPECT_EQ(Fmt_Checked("%99999999999999999999d", 1), "%99999999999999999999d");
  // 256 is the first refused width and, on the next line, the first refused precision; the 255
  // cases below are accepted.
  EXPECT_EQ(Fmt_Checked("a %256d", 1), "a %256d");
  EXPECT_EQ(Fmt_Checked("%.256e", 1.0), "%.256e");
  EXPECT_EQ(Fmt_Checked("%5d|%.3f", 7, 2.5), "    7|2.500");
  std::string widest = Fmt_Checked("%255.255f", -1e308);
  // -1e308 prints as a sign, 309 integer digits, the point and 255 decimals, 566 characters, so
  // the width of 255 adds no padding.
  EXPECT_EQ(widest.size(), 1u + 309u + 1u + 255u);
  EXPECT_EQ(widest.substr(0, 4), "-100");
  EXPECT_EQ(Fmt_Checked("%255s", "x").size(), 255u);
}

TEST(CheckedFormat, CopyIsBounded) {
  char buf[4];
  Fmt_CopyTo(buf, sizeof buf, "abcdef");
  // Four bytes hold three characters and the terminator.
  EXPECT_STREQ(buf, "abc");
}

TEST(SaturatingConversion, Table) {
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(Conv_TruncI32(2.9), 2);
  EXPECT_EQ(Conv_TruncI32(-2.9), -2);
  EXPECT_EQ(Conv_TruncI32(1e300), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(Conv_TruncI32(-inf), std::numeric_limits<int32_t>::min());
  // NaN has no nearest limit, so the caller's fallback, here -7, is returned.
  EXPECT_EQ(Conv_TruncI32(std::nan(""), -7), -7);
  EXPECT_EQ(Conv_TruncU32(-5.0), 0u);
  EXPECT_EQ(Conv_TruncU32(5e9), 0xFFFFFFFFu);
  int32_t v = 99;
  EXPECT_FALSE(Conv_TryTrunc(std::nan(""), v));
  EXPECT_FALSE(Conv_TryTrunc(3e9, v));
  // Both failed calls, NaN and 3e9 (above 2147483647), must leave the output variable as it was.
  EXPECT_EQ(v, 99);
  EXPECT_TRUE(Conv_TryTrunc(-12.7, v));
  EXPECT_EQ(v, -12);
  EXPECT_EQ(RoundHalfAway(2.5), 3);
  EXPECT_EQ(RoundHalfAway(-2.5), -3);
  EXPECT_EQ(RoundHalfAway(0.49), 0);
  EXPECT_EQ(RoundHalfAwayI32(1e20), std::numeric_limits<int32_t>::max());
}

TEST(SaturatingConversion, CounterAddStopsAtTheLimits) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  EXPECT_EQ(Conv_SatAddI32(7, 3), 10);
  EXPECT_EQ(Conv_SatAddI32(0, -1), -1);  // a restored line 0 shown as -1
  EXPECT_EQ(Conv_SatAddI32(kMax - 1, 5), kMax);
  EXPECT_EQ(Conv_SatAddI32(kMax, 1), kMax);
  EXPECT_EQ(Conv_SatAddI32(kMin, -1), kMin);
}
