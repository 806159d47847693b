// Conversions of outside doubles (file values, program words, variable
// indexes, device words) to integers. C++ makes an out-of-range double to
// integer conversion undefined, so every such conversion goes through these:
// they saturate at the type's limits and map NaN to a caller-chosen value.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

static_assert(std::endian::native == std::endian::little,
              "stored records are little-endian and written raw");

template <class Int>
constexpr Int Conv_Trunc(double v, Int nanValue = 0) {
  if (std::isnan(v)) return nanValue;
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  if (v <= lo) return std::numeric_limits<Int>::min();
  if (v >= hi) return std::numeric_limits<Int>::max();
  return static_cast<Int>(v);  // truncates toward zero
}

inline int32_t Conv_TruncI32(double v, int32_t nanValue = 0) { return Conv_Trunc<int32_t>(v, nanValue); }
inline int64_t Conv_TruncI64(double v, int64_t nanValue = 0) { return Conv_Trunc<int64_t>(v, nanValue); }
inline uint32_t Conv_TruncU32(double v, uint32_t nanValue = 0) { return Conv_Trunc<uint32_t>(v, nanValue); }
inline uint16_t Conv_TruncU16(double v, uint16_t nanValue = 0) { return Conv_Trunc<uint16_t>(v, nanValue); }

// Truncation that refuses what cannot be represented: false for NaN, Inf and
// values outside the type's range (out untouched).
template <class Int>
constexpr bool Conv_TryTrunc(double v, Int& out) {
  if (!std::isfinite(v)) return false;
  constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
  constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
  if (v < lo || v >= hi + 1.0) return false;
  double t = std::trunc(v);
  if (t < lo || t > hi) return false;
  out = static_cast<Int>(t);
  return true;
}

// Round half away from zero (2.5 -> 3, -2.5 -> -3), saturating; NaN -> 0.
// The one rounding rule for units-to-pulses conversions everywhere.
inline int64_t RoundHalfAway(double v) {
  if (std::isnan(v)) return 0;
  return Conv_Trunc<int64_t>(v < 0 ? v - 0.5 : v + 0.5);
}
inline int32_t RoundHalfAwayI32(double v) {
  if (std::isnan(v)) return 0;
  return Conv_Trunc<int32_t>(v < 0 ? v - 0.5 : v + 0.5);
}

// a + d clamped to the int32_t range: line and block counters that a long
// program or a stored record could push past the limit.
constexpr int32_t Conv_SatAddI32(int32_t a, int32_t d) {
  const int64_t sum = int64_t{a} + d;
  if (sum > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (sum < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(sum);
}
