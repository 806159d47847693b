// Speed profiles (see speed_profile.h).
#include "planner/speed_profile.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <mutex>

#include "platform/convert.h"

std::atomic<int64_t> gPlanFrozenConflicts{0};

namespace {

// A ramp of more than about a billion quanta only comes from a broken record;
// the counts are stored as int32.
constexpr int64_t kMaxQuanta = int64_t{1} << 30;

// Periods without progress after which a replay gives up: the speed is 0 and
// no ramp step is left to raise it.
constexpr int64_t kReplayStallPeriods = 16;
constexpr int64_t kReplayMaxPeriods = int64_t{1} << 32;

int64_t ISqrt(int64_t n) {
  auto r = static_cast<int64_t>(std::sqrt(static_cast<double>(n)));
  while (r > 0 && r * r > n) --r;
  while ((r + 1) * (r + 1) <= n) ++r;
  return r;
}

double PeriodDistance(const PlanPara& pp, double speed) { return speed * pp.period / 60.0; }

}  // namespace

int64_t Ramp_Step(const Ramp& r, int64_t k) {
  const int64_t a = r.a, b = r.b, c = r.c;
  if (k < a) return k;               // rising: 0 .. a-1
  if (k <= a + b) return a;          // plateau: a, b+1 times
  int64_t f = k - (a + b + 1);       // index into the falling part
  if (c <= 0) return a - 1 - f;      // a-1 .. 1
  int64_t posC = a - 1 - c;          // falling index whose step is c
  if (f <= posC) return a - 1 - f;
  if (f == posC + 1) return c;       // the extra period of step c
  return a - f;                      // the rest, shifted by the extra period
}


double Plan_SpeedQuantum(const PlanPara& pp) {
  if (!Plan_ProfileParamsValid(pp)) return 0;
  return pp.jerk * pp.period * pp.period * 60.0;
}

int64_t Plan_AccelPeriods(const PlanPara& pp, double accel) {
  if (!Plan_ProfileParamsValid(pp)) return 0;
  return std::max<int64_t>(0, RoundHalfAway(accel / (pp.jerk * pp.period)));
}

namespace {

// The ramp between two speeds with the quantum q > 0 and amax acceleration
// periods already worked out (the peak search asks for many).
Ramp RampBetween(double q, int64_t amax, double vin, double vout) {
  // clamp(RoundHalfAway(|vout - vin| / q), 0, kMaxQuanta) of a quotient that
  // is never negative: NaN fails both tests (0), infinity saturates.
  const double half = std::fabs(vout - vin) / q + 0.5;
  const int64_t n = half >= static_cast<double>(kMaxQuanta) ? kMaxQuanta
                    : half >= 0                               ? static_cast<int64_t>(half)
                                                              : 0;
  int64_t a = std::min(ISqrt(n), amax);
  if (a < 1) return {};
  int64_t r = n - a * a;
  int64_t b = r < a ? 0 : r / a;
  int64_t c = r - b * a;
  return Ramp{static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(c)};
}

}  // namespace

Ramp Plan_RampPeriods(const PlanPara& pp, double accel, double vin, double vout) {
  double q = Plan_SpeedQuantum(pp);
  if (q <= 0) return {};
  return RampBetween(q, Plan_AccelPeriods(pp, accel), vin, vout);
}

namespace {

// What every ramp of a plan takes from the record, worked out once a plan
// (a node's plan asks for up to half a dozen ramps and distances, and each
// public function below checks the record and works them out again): valid
// as Plan_ProfileParamsValid, the period, and the quantum in units/s and, as
// Plan_SpeedQuantum gives it, units/min (0 for a record that is not valid).
struct RampScale {
  bool valid = false;
  double T = 0;  // pp.period, valid or not
  double Q = 0;  // jerk T^2: units/s gained per quantum step
  double q = 0;  // Q * 60: units/min per quantum step
};

RampScale ScaleOf(const PlanPara& pp) {
  RampScale s;
  s.T = pp.period;
  if (!Plan_ProfileParamsValid(pp)) return s;
  s.valid = true;
  s.Q = pp.jerk * s.T * s.T;
  s.q = s.Q * 60.0;
  return s;
}

// Plan_AccelPeriods.
int64_t AccelPeriodsIn(const PlanPara& pp, const RampScale& s, double accel) {
  if (!s.valid) return 0;
  return std::max<int64_t>(0, RoundHalfAway(accel / (pp.jerk * pp.period)));
}

// Plan_RampEndSpeed.
double RampEndSpeedIn(const RampScale& s, double vin, const Ramp& r, bool rising) {
  double dv = static_cast<double>(Ramp_Quanta(r)) * s.q;
  return rising ? vin + dv : vin - dv;
}

// Plan_RampDistance.
double RampDistanceIn(const RampScale& s, double vin, const Ramp& r, bool rising) {
  if (!s.valid) return 0;
  const double T = s.T;
  if (r.a == 0) return vin * T / 60.0;
  const double Q = s.Q;
  const double a = r.a, b = r.b, c = r.c;
  const double quanta = a * (a + b) + c;
  // u: the ramp's lower end speed, units/s.
  const double u = rising ? vin / 60.0 : vin / 60.0 - quanta * Q;
  double d1 = a * (2 * u + a * (a + b) * Q) * T;
  double d2 = (b * u + (a + b) * b * a * Q / 2) * T;
  double d3 = 0;
  if (r.c > 0) {
    d3 = rising ? (u + (a * (a + b) + c * (c + 1) / 2) * Q) * T
                : ((c * (2 * a + b + 1) - c * (c + 1) / 2) * Q + u) * T;
  }
  return d1 + d2 + d3;
}

}  // namespace

double Plan_RampDistance(const PlanPara& pp, double vin, const Ramp& r, bool rising) {
  return RampDistanceIn(ScaleOf(pp), vin, r, rising);
}

double Plan_RampEndSpeed(const PlanPara& pp, double vin, const Ramp& r, bool rising) {
  return RampEndSpeedIn(ScaleOf(pp), vin, r, rising);
}

namespace {

// The peak search tries the candidate peaks p = max(vin, vout), then p += q
// again and again, and keeps the last one whose two ramps fit, stopping at
// the first that does not. The distance of the two ramps never falls as the
// peak rises (each ramp gains a quantum, a period or both), so "the walk goes
// past candidate k" holds up to some k and never after: the search guesses
// that k from the continuous ramps, brackets it and bisects. The candidates
// are the values of the running sum itself (where (p - vin) / q lies near a
// half, the rounding of that sum decides the ramp); CandidatePeak gives the
// sum after k additions without making them.

// The value of p after k repeated floating additions p += q (p, q >= 0),
// one binade at a time: inside a binade every addition rounds q to the same
// multiple of the binade's unit (after the first, on a tie to even), so a run
// of additions that stays clear of the binade's top is one exact product.
double CandidatePeak(double p, double q, int64_t k) {
  while (k > 0) {
    const double next = p + q;
    if (next == p) return p;  // the sum no longer moves
    if (!std::isnormal(p) || k < 3) {
      p = next;
      --k;
      continue;
    }
    // top: the power of two above p (the exponent field plus one).
    const auto bits = std::bit_cast<uint64_t>(p);
    const double top = std::bit_cast<double>((bits & 0x7ff0000000000000u) + 0x0010000000000000u);
    p = next;  // the first addition settles a tie
    --k;
    const double delta = (p + q) - p;
    if (p >= top || delta <= 0) continue;
    // Additions from p + j delta with j < jumps end below the top whatever
    // their rounding, so each adds exactly delta.
    const double room = (top - p - 2 * (q + delta)) / delta;
    if (room < 1) {
      p += q;
      --k;
      continue;
    }
    const int64_t jumps = std::min(k, static_cast<int64_t>(room));
    p += static_cast<double>(jumps) * delta;
    k -= jumps;
  }
  return p;
}

// One candidate of the peak search, evaluated as the walk evaluates it.
struct PeakCandidate {
  Ramp up, down;
  double peak = 0;  // the candidate
  bool exact = false;  // peak is the running sum itself, not p0 + k q
  double distance = 0;
  bool fits = false;  // both ramps fit in the length
  bool last = false;  // the walk would not go past this candidate
  bool GoesOn() const { return fits && !last; }
};

struct PeakSearch {
  const PlanPara& pp;
  double length, vin, vout, q, p0;
  int64_t amax;

  PeakCandidate AtPeak(double p, bool exact) const {
    PeakCandidate c;
    c.peak = p;
    c.exact = exact;
    c.up = RampBetween(q, amax, vin, p);
    const double top = Plan_RampEndSpeed(pp, vin, c.up, true);
    c.down = RampBetween(q, amax, top, vout);
    c.distance = Plan_RampDistance(pp, vin, c.up, true) + Plan_RampDistance(pp, top, c.down, false);
    c.fits = !(c.distance > length);
    c.last = amax <= 0 || Ramp_Quanta(c.up) >= kMaxQuanta || p + q == p;
    return c;
  }
  // Candidate k. Far from a rounding tie, p0 + k q gives the same ramps as
  // the running sum: the two differ by less than k + 4 units in the last
  // place of the largest speed, and the ramps only see round((p - vin) / q).
  // Near a tie the sum itself is needed; a few candidates above a known sum
  // the additions are cheaper than CandidatePeak.
  PeakCandidate At(int64_t k, int64_t kBase, const PeakCandidate& base) const {
    const double kd = static_cast<double>(k);
    const double p = p0 + kd * q;
    const double drift = (kd + 4) * (p + q + std::fabs(vin)) * 0x1p-52 / q;  // in quanta
    const double v = (p - vin) / q;
    if (drift < 0.1 && std::fabs(v - std::floor(v) - 0.5) > 0.2) return AtPeak(p, false);
    if (!base.exact || k < kBase || k - kBase > 8) return AtPeak(CandidatePeak(p0, q, k), true);
    double sum = base.peak;
    for (int64_t i = kBase; i < k; ++i) sum += q;
    return AtPeak(sum, true);
  }
};

// Candidate whose ramps just fill the length: from the continuous ramps when
// both reach the full acceleration (then the distance is a quadratic in the
// peak; otherwise the peak lies higher), refined by secant steps on the
// quantised distance. Only a start for the bracket.
int64_t GuessPeakIndex(const PeakSearch& s, double accel, double d0) {
  const double A = accel, J = s.pp.jerk, v1 = s.vin / 60.0, v2 = s.vout / 60.0;
  const double c = -(v1 * v1 + v2 * v2) / (2 * A) + (v1 + v2) * A / (2 * J) - s.length;
  const double disc = (A / J) * (A / J) - 4 * c / A;
  double k = 1;
  if (disc >= 0) k = std::max(1.0, ((-A / J + std::sqrt(disc)) * A / 2 * 60.0 - s.p0) / s.q);
  double ka = 0, da = d0;
  for (int i = 0; i < 4 && k < static_cast<double>(kMaxQuanta); ++i) {
    const PeakCandidate c = s.AtPeak(s.p0 + k * s.q, false);
    if (c.last || c.distance == da) break;
    const double next = std::clamp(k + (s.length - c.distance) * (k - ka) / (c.distance - da), 0.0, 2 * k + 16);
    ka = k;
    da = c.distance;
    if (std::fabs(next - k) < 1) break;
    k = std::floor(next);
  }
  return std::clamp<int64_t>(static_cast<int64_t>(k), 1, kMaxQuanta);
}

// ---- rest to rest ------------------------------------------------------------
// A move that starts and ends at rest (the start speed v0, below which moves
// start and stop without a ramp; or any equal end speeds v0) with peak
// v0 + k q has its rise and fall both RampBetween(k): a = min(isqrt k, amax),
// k = a(a+b)+c, and the fall mirrors the rise, so the two together run
// P = 2a+b+[c>0] = a + ceil(k / a) periods each at v0 twice over plus the
// peak's k quanta: distance = P (k + w) Q T with Q = jerk T^2 (units/s) and
// w = 2 v0 / (60 Q). That grows with k, so the last peak that fits follows
// from the length directly: the full squares a^2 (a < amax) from the cubic
// 2a (a^2 + w) = L / QT, or at a = amax the multiples a m (m = a + b) from
// the quadratic (a + m)(a m + w) = L / QT; then the remainder by a division.
// The walk compares floating distances; where a length lies within rounding
// of a candidate's distance those decide, as in the walk.

// Below this peak (in quanta) the ramps of candidate k are Ramp(k) when the
// running sum's drift allows (RestPeakFit checks it).
constexpr int64_t kRestMaxQuanta = int64_t{1} << 24;

Ramp RestRamp(int64_t k, int64_t amax) {
  const int64_t a = std::min(ISqrt(k), amax);
  if (a < 1) return {};
  const int64_t r = k - a * a;
  const int64_t b = r < a ? 0 : r / a;
  return Ramp{static_cast<int32_t>(a), static_cast<int32_t>(b), static_cast<int32_t>(r - b * a)};
}

// P (k + w): the distance of peak k in units of Q T (k = 0: one period at v0
// each way).
double RestSpan(int64_t k, int64_t amax, double w) {
  const int64_t a = std::min(ISqrt(k), amax);
  if (a < 1) return w;
  return static_cast<double>(a + (k + a - 1) / a) * (static_cast<double>(k) + w);
}

// The largest k with RestSpan(k) <= span, given RestSpan(0) <= span: closed
// forms to within a step, then the spans settle it.
int64_t RestPeak(double span, int64_t amax, double w) {
  auto fits = [&](int64_t k) { return RestSpan(k, amax, w) <= span; };
  auto floorOf = [](double x) { return x > 0 ? static_cast<int64_t>(std::min(x, 0x1p40)) : int64_t{0}; };
  // The full square a^2 that fits last: 2a (a^2 + w) = span, by Newton's
  // steps from above (both 2a^3 and 2aw alone overshoot the root).
  double x = std::cbrt(span / 2);
  if (w > 0) x = std::min(x, span / (2 * w));
  for (int i = 0; i < 40; ++i) {
    const double step = (2 * x * (x * x + w) - span) / (6 * x * x + 2 * w);
    x -= step;
    if (!(step > 0.25)) break;
  }
  int64_t a = std::min(floorOf(x), amax);
  while (a > 0 && !fits(a * a)) --a;
  while (a < amax && fits((a + 1) * (a + 1))) ++a;
  int64_t k = 0;
  if (a < amax) {
    // k = a^2 + r, r <= 2a: P = 2a for r = 0, 2a + 1 up to r = a, 2a + 2 beyond.
    const double base = static_cast<double>(a * a) + w;
    if (a > 0) {
      k = a * a + std::clamp<int64_t>(floorOf(span / static_cast<double>(2 * a + 2) - base), 0, 2 * a);
      k = std::max(k, a * a + std::clamp<int64_t>(floorOf(span / static_cast<double>(2 * a + 1) - base), 0, a));
    }
  } else {
    // k = a m + c, m >= a, c < a: (a + m)(a m + w) = span at c = 0.
    const double ad = static_cast<double>(a), B = ad * ad + w;
    int64_t m = std::max(a, floorOf((std::sqrt(B * B + 4 * ad * (span - ad * w)) - B) / (2 * ad)));
    while (m > a && !fits(a * m)) --m;
    while (fits(a * (m + 1))) ++m;
    const double am = ad * static_cast<double>(m);
    k = a * m + std::clamp<int64_t>(floorOf(span / static_cast<double>(a + m + 1) - am - w), 0, a - 1);
  }
  while (k > 0 && !fits(k)) --k;
  while (fits(k + 1)) ++k;
  return k;
}

// The distance of candidate k as the walk evaluates it.
double RestDistance(const PlanPara& pp, double v0, int64_t k, int64_t amax) {
  const Ramp r = RestRamp(k, amax);
  return Plan_RampDistance(pp, v0, r, true) + Plan_RampDistance(pp, Plan_RampEndSpeed(pp, v0, r, true), r, false);
}

// The peak search for vin = vout = v0 >= 0; false (nothing written) where it
// does not apply: no acceleration period, a length not above the distance of
// the lowest candidate or not finite, a peak beyond kRestMaxQuanta or where
// the running sum of q drifts too far from v0 + k q.
bool RestPeakFit(const PlanPara& pp, double q, int64_t amax, double length, double v0, Ramp& accelRamp,
                 Ramp& decelRamp) {
  if (amax <= 0 || !(v0 >= 0) || !std::isfinite(length) || !std::isfinite(v0)) return false;
  constexpr double kClear = 1e-9;
  const double Q = pp.jerk * pp.period * pp.period, unit = Q * pp.period;  // Q T
  const double w = 2 * v0 / (60 * Q);
  const double span = length / unit;
  if (!(w < span * (1 - kClear)) || !(span < 0x1p50)) return false;
  int64_t k = RestPeak(span, amax, w);
  if (k + 1 >= kRestMaxQuanta) return false;
  // The walk's candidates are running sums of q from v0: they round to v0 + k q's
  // ramps while k of them drift less than a tenth of a quantum.
  const double kd = static_cast<double>(k + 1);
  if (!((kd + 4) * (v0 + (kd + 1) * q) * 0x1p-52 / q < 0.1)) return false;
  // Clear of both distances by far more than their rounding: k it is.
  // Otherwise the floating distances decide (they never fall as k rises).
  if (!(RestSpan(k, amax, w) * unit < length * (1 - kClear) && RestSpan(k + 1, amax, w) * unit > length * (1 + kClear))) {
    while (k > 0 && RestDistance(pp, v0, k, amax) > length) --k;
    while (k + 1 < kRestMaxQuanta && !(RestDistance(pp, v0, k + 1, amax) > length)) ++k;
    if (k + 1 >= kRestMaxQuanta) return false;
  }
  accelRamp = decelRamp = RestRamp(k, amax);
  return true;
}

}  // namespace

namespace {

int32_t PeakProfileFit(const PlanPara& pp, double accel, double length, double vin, double vout, Ramp& accelRamp,
                       Ramp& decelRamp);

// A remembered answer's key: the exact bits of the values it was worked out
// from (a value that differs in its last bit is another question), and their
// hash, whose top bits choose the table entry.
template <size_t N>
uint64_t MemoKey(const double (&words)[N], std::array<uint64_t, N>& key) {
  uint64_t h = 0;
  for (size_t i = 0; i < N; ++i) {
    key[i] = std::bit_cast<uint64_t>(words[i]);
    h = (h ^ key[i]) * 0x9E3779B97F4A7C15u;
  }
  return h;
}

// The peak search depends on nothing but its arguments and the record's jerk
// and period, and a drilling grid asks it the same questions hole after
// hole: every peck of a hole has the length and speeds of the same peck of
// the hole before. The last answers are kept per thread (a small table
// indexed by a hash of the arguments' bits); a question equal to the bit is
// answered from it.
constexpr int kPeakKeyWords = 6;
using PeakKey = std::array<uint64_t, kPeakKeyWords>;

struct PeakMemo {
  PeakKey key{};
  bool used = false;
  int32_t result = 0;
  Ramp up, down;
};

constexpr int kPeakMemoBits = 7;
thread_local std::array<PeakMemo, size_t{1} << kPeakMemoBits> tPeakMemo;

}  // namespace

int32_t Plan_PeakProfileFit(const PlanPara& pp, double accel, double length, double vin, double vout,
                            Ramp& accelRamp, Ramp& decelRamp) {
  PeakKey key;
  const uint64_t h = MemoKey({pp.jerk, pp.period, accel, length, vin, vout}, key);
  PeakMemo& m = tPeakMemo[static_cast<size_t>(h >> (64 - kPeakMemoBits))];
  if (!m.used || m.key != key) {
    m.key = key;
    m.used = true;
    m.result = PeakProfileFit(pp, accel, length, vin, vout, m.up, m.down);
  }
  // A search that finds no peak writes nothing.
  if (m.result == 1) {
    accelRamp = m.up;
    decelRamp = m.down;
  }
  return m.result;
}

namespace {

int32_t PeakProfileFit(const PlanPara& pp, double accel, double length, double vin, double vout, Ramp& accelRamp,
                       Ramp& decelRamp) {
  const double q = Plan_SpeedQuantum(pp);
  if (q <= 0) return 0;
  const int64_t amax = Plan_AccelPeriods(pp, accel);
  if (vin == vout && RestPeakFit(pp, q, amax, length, vin, accelRamp, decelRamp)) return 1;
  const double p0 = std::max(vin, vout);
  const PeakSearch s{pp, length, vin, vout, q, p0, amax};
  PeakCandidate lo = s.AtPeak(p0, true);
  if (!lo.fits) return 0;
  // Below zero the running sum is not worth the bookkeeping: walk it.
  if (p0 < 0) {
    for (double p = p0;;) {
      accelRamp = lo.up;
      decelRamp = lo.down;
      if (lo.last) return 1;
      p += q;
      lo = s.AtPeak(p, true);
      if (!lo.fits) return 1;
    }
  }
  if (lo.GoesOn()) {
    // Bracket [kLo, kHi]: the walk goes past kLo, not past kHi.
    int64_t kLo = 0, kHi = GuessPeakIndex(s, accel, lo.distance);
    PeakCandidate hi = s.At(kHi, kLo, lo);
    int64_t step = 1;
    if (hi.GoesOn()) {
      do {
        kLo = kHi;
        lo = hi;
        kHi = std::min(kLo + step, kMaxQuanta);
        hi = s.At(kHi, kLo, lo);
        step *= 2;
      } while (hi.GoesOn());
    } else {
      for (;;) {
        const int64_t k = std::max<int64_t>(0, kHi - step);
        if (k == 0) break;  // kLo = 0 goes on
        PeakCandidate c = s.At(k, kLo, lo);
        if (c.GoesOn()) {
          kLo = k;
          lo = c;
          break;
        }
        kHi = k;
        hi = c;
        step *= 2;
      }
    }
    while (kHi - kLo > 1) {
      const int64_t k = kLo + (kHi - kLo) / 2;
      PeakCandidate c = s.At(k, kLo, lo);
      (c.GoesOn() ? kLo : kHi) = k;
      (c.GoesOn() ? lo : hi) = c;
    }
    // The walk stops at hi: it keeps hi when hi fits (the last candidate).
    if (hi.fits) lo = hi;
  }
  accelRamp = lo.up;
  decelRamp = lo.down;
  return 1;
}

}  // namespace

namespace {

// Plan_ReachableSpeed with the quantum q worked out.
double ReachableSpeedIn(const PlanPara& pp, double q, double length, double vin, const Ramp& r, bool rising) {
  int64_t periods = Ramp_Periods(r);
  if (2 * int64_t{r.a} + r.b == 0) return vin + q;
  double v = vin, dist = 0;
  for (int64_t k = 0; k < periods; ++k) {
    double step = static_cast<double>(Ramp_Step(r, k)) * q;
    v = rising ? v + step : v - step;
    if (v < pp.minSpeed) v = pp.minSpeed;
    dist += PeriodDistance(pp, v);
    if (dist > length) return v;
  }
  return v;
}

// Plan_DecelEntrySpeed with the quantum q and amax worked out.
double DecelEntrySpeedIn(const PlanPara& pp, double q, int64_t amax, double& length, double vout, double& vin,
                         int32_t& decA, int32_t& decB) {
  int64_t k = 0;
  double u = vout, dist = 0, cand = vout;
  bool aboveVin = false;
  for (;;) {
    cand = u + static_cast<double>(std::min(k, amax)) * q;
    double nextDist = dist + PeriodDistance(pp, cand);
    if (nextDist > length || cand > vin) {
      aboveVin = cand > vin;
      break;
    }
    // A zero speed that no step raises would fit forever.
    if (k > 0 && nextDist <= dist && cand <= u) break;
    ++k;
    dist = nextDist;
    u = cand;
    if (k >= kMaxQuanta) break;
  }
  const double vinIn = vin;
  decA = static_cast<int32_t>(k);
  decB = static_cast<int32_t>(std::min(k, amax));
  length = dist;
  vin = u;
  if (k == 0) return vout + q;
  return aboveVin ? vinIn : cand;
}

}  // namespace

double Plan_ReachableSpeed(const PlanPara& pp, double length, double vin, const Ramp& r, bool rising) {
  return ReachableSpeedIn(pp, Plan_SpeedQuantum(pp), length, vin, r, rising);
}

double Plan_DecelEntrySpeed(const PlanPara& pp, double accel, double& length, double vout, double& vin,
                            int32_t& decA, int32_t& decB) {
  const RampScale sc = ScaleOf(pp);
  return DecelEntrySpeedIn(pp, sc.q, AccelPeriodsIn(pp, sc, accel), length, vout, vin, decA, decB);
}

namespace {

// The direct ramp from entry to exit, the rest at the exit's speed (equal
// speeds count as rising): case 3 rising or 4 falling for a node as long as
// the ramp or longer, 5 or 6 for one that has no room for a peak above it.
ProfilePlan DirectOnly(const RampScale& sc, ProfilePlan plan, const Ramp& direct, bool rising,
                       int32_t risingCase = 3) {
  if (rising) {
    plan.profileCase = risingCase;
    plan.accelRamp = direct;
  } else {
    plan.profileCase = risingCase + 1;
    plan.decelRamp = direct;
    plan.decelDist = RampDistanceIn(sc, plan.entry, direct, false);
  }
  return plan;
}

}  // namespace

namespace {

// The plan of a node at least as long as its direct ramp depends on nothing
// but its length, its three speeds, its acceleration and the record's jerk
// and period, and programs plan the same nodes over and over: every hole of
// a drilling grid pecks with the lengths and speeds of the hole before, a
// helix repeats its arcs. The last such plans are kept per thread (a small
// table indexed by a hash of those values' bits); a repeat equal to the bit
// is looked up instead of searched again. Shorter nodes (cases 0 to 2) are
// planned as they come: they are cheap, and they rarely repeat.
constexpr int kLongKeyWords = 7;
using LongKey = std::array<uint64_t, kLongKeyWords>;

struct LongPlanEntry {
  LongKey key{};
  bool used = false;
  ProfilePlan plan;
};

constexpr int kLongMemoBits = 7;
thread_local std::array<LongPlanEntry, size_t{1} << kLongMemoBits> tLongPlans;

// The last long plan of this thread was a repeat: the next node is looked up
// before its direct ramp is worked out. A drilling grid repeats node after
// node; a raster's short nodes, which are never kept, do not pay for the
// lookup.
thread_local bool tLongRepeating = false;

struct LongPlanMemo {
  LongPlanEntry* entry = nullptr;
  bool hit = false;
};

// The entry for the node's values (key: their bits) and whether it holds them.
LongPlanMemo LongPlanLookup(const PlanPara& pp, const ProfileInput& in, LongKey& key) {
  const uint64_t h = MemoKey({in.length, in.entry, in.exit, in.target, in.accel, pp.jerk, pp.period}, key);
  LongPlanEntry& e = tLongPlans[static_cast<size_t>(h >> (64 - kLongMemoBits))];
  return {&e, e.used && e.key == key};
}

}  // namespace

namespace {

// Plan_ComputeProfile with the record's ramp scale worked out (sc: ScaleOf(pp)).
ProfilePlan ComputeProfileIn(const PlanPara& pp, const RampScale& sc, const ProfileInput& in) {
  const double A = in.accel, L = in.length, vin = in.entry, vt = in.target, vout = in.exit;
  ProfilePlan plan;
  plan.entry = vin;
  plan.target = vt;
  plan.exit = vout;

  // A kept plan holds only for a node at least as long as its direct ramp,
  // which the same values always are.
  LongKey key;
  LongPlanMemo memo;
  if (tLongRepeating) {
    memo = LongPlanLookup(pp, in, key);
    if (memo.hit) return memo.entry->plan;
    tLongRepeating = false;
  }

  // Plan_RampPeriods with the quantum and amax worked out once: a node is
  // planned again and again while the look-ahead moves its speeds.
  const double q = sc.q;
  const int64_t amax = AccelPeriodsIn(pp, sc, A);
  auto ramp = [&](double from, double to) { return q > 0 ? RampBetween(q, amax, from, to) : Ramp{}; };
  const Ramp direct = ramp(vin, vout);
  const bool rising = vout >= vin;
  const double dDirect = RampDistanceIn(sc, vin, direct, rising);
  // The ramps up to the target and down from its peak: only a node longer
  // than its direct ramp needs them (and case 2 the fall's c).
  auto upRamp = [&] { return ramp(vin, vt); };
  auto downFrom = [&](const Ramp& up) { return ramp(RampEndSpeedIn(sc, vin, up, true), vout); };

  if (L >= dDirect) {
    // The ramps to the target and the peak search: a repeat of an earlier
    // node (the same length, speeds, acceleration and record) is looked up.
    if (memo.entry == nullptr) {
      memo = LongPlanLookup(pp, in, key);
      if (memo.hit) {
        tLongRepeating = true;
        return memo.entry->plan;
      }
    }
    memo.entry->key = key;
    memo.entry->used = true;
    memo.entry->plan = [&]() -> ProfilePlan {
      if (L == dDirect) return DirectOnly(sc, plan, direct, rising);
      const Ramp up = upRamp();
      const Ramp down = downFrom(up);
      if (!Ramp_IsZero(up) && !Ramp_IsZero(down)) {
        const double dUp = RampDistanceIn(sc, vin, up, true);
        const double dDown = RampDistanceIn(sc, RampEndSpeedIn(sc, vin, up, true), down, false);
        if (L > dUp + dDown) {
          plan.profileCase = 8;
          plan.accelRamp = up;
          plan.decelRamp = ramp(vt, vout);
          plan.decelDist = RampDistanceIn(sc, vt, plan.decelRamp, false);
          return plan;
        }
        Ramp fitUp, fitDown;
        if (Plan_PeakProfileFit(pp, A, L, vin, vout, fitUp, fitDown) == 1) {
          plan.profileCase = 7;
          plan.accelRamp = fitUp;
          plan.decelRamp = fitDown;
          plan.decelDist = RampDistanceIn(sc, RampEndSpeedIn(sc, vin, fitUp, true), fitDown, false);
          return plan;
        }
        return DirectOnly(sc, plan, direct, rising, 5);
      }
      return DirectOnly(sc, plan, direct, rising);
    }();
    return memo.entry->plan;
  }

  // Too short for the direct ramp.
  if (Ramp_IsZero(direct)) {
    plan.profileCase = 0;
    plan.exit = vin;
    plan.exitMoved = true;
    return plan;
  }
  if (rising) {
    plan.profileCase = 1;
    plan.accelRamp = direct;
    double reach = ReachableSpeedIn(pp, q, L, vin, direct, true);
    if (!std::isnan(in.successorEntry) && in.successorEntry < reach) reach = in.successorEntry;
    plan.target = plan.exit = reach;
    plan.exitMoved = true;
    return plan;
  }
  plan.profileCase = 2;
  double walkDist = L, walkEntry = vin;
  int32_t decA = 0, decB = 0;
  double result = DecelEntrySpeedIn(pp, q, amax, walkDist, vout, walkEntry, decA, decB);
  plan.decelRamp = Ramp{decA, decB, downFrom(upRamp()).c};
  plan.decelDist = walkDist;
  plan.entry = walkEntry;
  plan.lowerPredecessor = true;
  plan.predecessorExit = result;
  return plan;
}

}  // namespace

ProfilePlan Plan_ComputeProfile(const PlanPara& pp, const ProfileInput& in) {
  return ComputeProfileIn(pp, ScaleOf(pp), in);
}

ProfilePlan Plan_DecelWholeLength(const PlanPara& pp, const ProfileInput& in) {
  ProfilePlan plan = Plan_ComputeProfile(pp, in);
  if (plan.profileCase != 2) return plan;
  // Decelerate only, starting at once: decelDist = the whole length.
  plan = ProfilePlan{};
  plan.profileCase = 4;
  plan.entry = in.entry;
  plan.target = in.target;
  plan.decelRamp = Plan_RampPeriods(pp, in.accel, in.entry, in.exit);
  plan.decelDist = in.length;
  plan.exit = std::max(in.exit, Plan_ReachableSpeed(pp, in.length, in.entry, plan.decelRamp, false));
  plan.exitMoved = true;
  return plan;
}

namespace {

ProfileInput InputOf(const SegmentNode* n) {
  ProfileInput in;
  in.accel = n->accel;
  in.length = n->length;
  in.entry = n->entrySpeed;
  in.target = n->targetSpeed;
  in.exit = n->exitSpeed;
  if (const SegmentNode* s = n->next.load(std::memory_order_acquire)) in.successorEntry = s->entrySpeed;
  return in;
}

void Commit(SegmentNode* n, const ProfilePlan& plan) {
  n->profileCase = plan.profileCase;
  n->rampCounts = RampCounts{};
  Ramp_ToCounts(n->rampCounts, RAMP_ACCEL, plan.accelRamp);
  Ramp_ToCounts(n->rampCounts, RAMP_DECEL, plan.decelRamp);
  n->decelDist = plan.decelDist;
  n->entrySpeed = plan.entry;
  n->targetSpeed = plan.target;
  n->exitSpeed = plan.exit;
}

// The successor's entry follows a moved exit, unless the successor is already
// being streamed. A successor of a node under planning is normally not ready;
// when it is, the write goes under the lock like every write to ready nodes.
void PassExitOn(SegmentNode* n, std::unique_lock<std::mutex>& lock) {
  SegmentNode* s = n->next.load(std::memory_order_acquire);
  if (!s) return;
  if (!lock.owns_lock() && SegQueue_IsReady(s)) lock.lock();
  if (!s->frozen.load(std::memory_order_relaxed)) s->entrySpeed = n->exitSpeed;
}

}  // namespace

int32_t Plan_SegmentProfile(const PlanPara& pp, SegmentNode* node, int32_t fromSuccessor) {
  const RampScale sc = ScaleOf(pp);
  if (!node || !sc.valid || SegNode_IsSpecial(node)) return -1;
  // Nodes that streaming may read are written under the queue lock only, and
  // a frozen one never.
  std::unique_lock<std::mutex> lock(gSegmentQueue.lock, std::defer_lock);
  if (SegQueue_IsReady(node)) {
    lock.lock();
    if (node->frozen.load(std::memory_order_relaxed)) return -1;
  }
  ProfilePlan plan = ComputeProfileIn(pp, sc, InputOf(node));
  if (plan.profileCase != 2) {
    Commit(node, plan);
    if (plan.exitMoved && fromSuccessor == 0) PassExitOn(node, lock);
    return plan.profileCase;
  }

  // Case 2 walks back over predecessors that may already be ready, so the
  // whole walk runs under the queue lock: no predecessor can be frozen or
  // removed between the test and the write.
  if (!lock.owns_lock()) lock.lock();
  bool conflict = false;
  int32_t conflictSeq = 0;
  double frozenExit = 0;
  SegmentNode* n = node;
  for (;;) {
    SegmentNode* p = n->prev.load(std::memory_order_relaxed);
    if (!p || SegNode_IsSpecial(p)) {
      Commit(n, plan);
      break;
    }
    if (p->frozen.load(std::memory_order_relaxed)) {
      // The predecessor's exit is on its way to the card: keep it as entry,
      // decelerate over the whole length, then plan the nodes after this one
      // forward again from the exits they now get.
      conflict = true;
      conflictSeq = n->seq;
      frozenExit = p->exitSpeed;
      ProfileInput in = InputOf(n);
      in.entry = frozenExit;
      Commit(n, Plan_DecelWholeLength(pp, in));
      while (n != node) {
        SegmentNode* s = n->next.load(std::memory_order_relaxed);
        s->entrySpeed = n->exitSpeed;
        Commit(s, Plan_DecelWholeLength(pp, InputOf(s)));
        n = s;
      }
      if (fromSuccessor == 0) PassExitOn(node, lock);
      break;
    }
    Commit(n, plan);
    p->exitSpeed = std::min(p->exitSpeed, plan.predecessorExit);
    ProfilePlan before = ComputeProfileIn(pp, sc, InputOf(p));
    if (before.profileCase == 2) {
      n = p;
      plan = before;
      continue;
    }
    Commit(p, before);
    break;
  }
  const int32_t result = node->profileCase;
  lock.unlock();
  if (conflict) {
    gPlanFrozenConflicts.fetch_add(1, std::memory_order_relaxed);
    std::printf("planner: node %d cannot enter below %.3f, its predecessor is already streaming\n",
                static_cast<int>(conflictSeq), frozenExit);
  }
  return result;
}

// ---- replay -------------------------------------------------------------------

namespace {

// One ramp walked period by period the way the segment generator steps it:
// the index advances except on the repeated period of step c (c > 1) and on
// the last period while the c period is still due.
struct RampWalker {
  int64_t a = 0, b = 0, c = 0, n = 0;  // n = 2a + b
  bool cDue = true;

  // Step of the period at index i given the previous step; sets advance.
  int64_t Step(int64_t i, int64_t prevStep, bool& advance) {
    advance = true;
    if (i < a) return i;
    if (i <= a + b) return a;
    if (c == 0) return n - i;
    if (cDue && c == prevStep) {
      cDue = false;
      advance = c == 1;
      return prevStep;
    }
    if (cDue && i == n - 1) advance = false;
    return n - i;
  }
};

}  // namespace

int64_t Plan_ReplayProfile(const PlanPara& pp, const SegProfileSnapshot& prof, ProfileVisitorRef visitor,
                           const ReplayStart& start) {
  if (!Plan_ProfileParamsValid(pp)) return -1;
  const double T = pp.period;
  const double dv = pp.jerk * T * T;  // units/s per quantum
  const Ramp up = Ramp_FromCounts(prof.rampCounts, RAMP_ACCEL);
  const Ramp down = Ramp_FromCounts(prof.rampCounts, RAMP_DECEL);
  const bool case2 = prof.profileCase == 2;
  const double vTarget = prof.targetSpeed / 60.0;
  const double vExit = prof.exitSpeed / 60.0;

  RampWalker acc{up.a, up.b, up.c, 2 * int64_t{up.a} + up.b};
  RampWalker dec{down.a, down.b, down.c, 2 * int64_t{down.a} + down.b};
  const int64_t accN = acc.n;
  const int64_t decN = case2 ? int64_t{down.a} : dec.n;

  double v = prof.entrySpeed / 60.0;
  double remaining = prof.length;
  int64_t i = 0, j = 0;
  if (start.moved) {
    remaining = prof.length - start.startDistance;
    i = accN >= 1 ? 1 : 0;
  }
  int64_t lastStep = 0;  // quanta of the last speed step
  bool firstDecel = true, catchUpArmed = false;
  double threshold = 0;
  int64_t periods = 0, stalled = 0;

  while (remaining > 0) {
    const bool decelerating = remaining <= prof.decelDist && decN > 0;
    int64_t signedStep = 0;
    double periodSpeed;
    if (!decelerating) {
      if (i < accN) {
        bool advance;
        int64_t k = acc.Step(i, lastStep, advance);
        if (advance) ++i;
        lastStep = k;
        signedStep = k;
        v = std::min(v + static_cast<double>(k) * dv, vTarget);
      } else if (prof.profileCase == 8) {
        v = vTarget;
      }
      // Exit clamp once the acceleration is over and nothing decelerates.
      if (i >= accN && decN == 0 &&
          (v * 60 > prof.exitSpeed || (v + static_cast<double>(lastStep) * dv / 2) * 60 > prof.exitSpeed)) {
        v = vExit;
      }
      periodSpeed = v;
    } else {
      if (firstDecel) {
        firstDecel = false;
        if (prof.decelDist > remaining) {  // reached the deceleration point late
          j = 1;
          catchUpArmed = true;
          threshold = v - (prof.decelDist - remaining) / T;
        }
      }
      int64_t k;
      bool advance = true;
      if (case2) {
        k = j == 0 ? 0 : std::min<int64_t>(decN - j, down.b);
      } else if (j >= decN) {
        k = lastStep;
      } else {
        k = dec.Step(j, lastStep, advance);
      }
      bool catchUp = false;
      if (advance) {
        if (catchUpArmed && v - static_cast<double>(k) * dv < threshold) {
          catchUp = true;
          catchUpArmed = false;
        } else {
          ++j;
        }
      }
      if (j > decN) {
        v = vExit;
        lastStep = k;
        periodSpeed = v;
      } else if (catchUp) {
        periodSpeed = threshold;  // this period only; v and the last step stay
      } else {
        v -= static_cast<double>(k) * dv;
        lastStep = k;
        signedStep = -k;
        periodSpeed = v;
      }
      if (periodSpeed * 60 < prof.exitSpeed) periodSpeed = vExit;
      if (!catchUp) v = periodSpeed;
    }

    double step = T * periodSpeed, duration = T;
    if (i >= accN && prof.decelDist < remaining) {
      double rest = remaining - prof.decelDist;
      if (step < rest && rest <= 2 * step) {  // end the cruise exactly at decelDist
        step = rest;
        duration = rest / periodSpeed;
      }
    }
    remaining -= step;

    ProfilePeriod out;
    out.index = periods;
    out.speed = periodSpeed * 60;
    out.step = step;
    out.duration = duration;
    out.remaining = remaining;
    out.speedStep = signedStep;
    out.decelerating = decelerating;
    ++periods;
    if (!visitor(out)) break;

    stalled = step > 0 ? 0 : stalled + 1;
    if (stalled > kReplayStallPeriods + accN + decN || periods >= kReplayMaxPeriods) return -1;
  }
  return periods;
}

int64_t Plan_ReplayProfile(const PlanPara& pp, const SegmentNode& node, ProfileVisitorRef visitor) {
  return Plan_ReplayProfile(pp, SegQueue_SnapshotOf(node), visitor);
}
