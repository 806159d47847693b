// Cutter compensation state machine: start-up, held and pass entries,
// corners and cancel as blocks see them (push, Begin, Process, submission),
// resume rows, compensation off, bad geometry kept from the planner, and
// path properties of whole contours on both sides.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

#include "interp/cutcomp/cutcomp_process.h"
#include "planner/move_submit.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_move_submit.h"
#include "tests/interp/block_fixture.h"
#include "tests/interp/cutcomp/cutcomp_entries.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kKeep = std::numeric_limits<double>::infinity();  // axis word absent

CompPoint Start(const CompSegment& s) { return {s.start[0], s.start[1]}; }
CompPoint End(const CompSegment& s) { return {s.end[0], s.end[1]}; }

class CutCompTest : public BlockFixture {
 protected:
  void SetUp() override {
    BlockFixture::SetUp();
    FakeCalls_Reset();
    gFakeSubmittedSegments.clear();
    gCompOutCount = 0;
    gToolRadii[0] = 2;
    gModalG[7] = 40;
    gPrevModalG[7] = 40;
    pos_ = {};
  }

  void TearDown() override {
    // No fixture ever hands a NaN or Inf coordinate to the planner.
    for (const CompSegment& s : gFakeSubmittedSegments) {
      for (int k = 0; k < AXIS_MAX; ++k) {
        ASSERT_TRUE(std::isfinite(s.start[k]) && std::isfinite(s.end[k])) << "line " << s.state.line;
      }
    }
    BlockFixture::TearDown();
  }

  // The block pipeline from the push on: push, Begin, Process, submit; then
  // the fold of a finished block into the modal state.
  int32_t Block(CompRingEntry e) {
    ++line_;
    gBlockState.line = line_;
    int32_t r = Interp_PushCompEntry(e);
    if (r == 0) r = CutComp_Begin();
    const bool oldestActive = r == 0 && gCompRingCount >= 2 && Entry(1).state == COMP_ACTIVE;
    const CompRingEntry oldest = r == 0 ? Entry(1) : CompRingEntry{};
    if (r == 0) r = CutComp_Process();
    if (r == 0 && oldestActive && gCompOutCount > 0) offsetPairs_.push_back({oldest, gCompOut[0]});
    if (r == 0) r = Plan_SubmitMoves();
    if (r == 0) {
      pos_ = e.seg.end;
      gPrevModalG = gModalG;
      gBlockWordSet.fill(0);
    }
    return r;
  }

  CompRingEntry LineTo(double x, double y, double z = kKeep) const {
    CompRingEntry e{};
    e.seg.kind = COMP_KIND_LINE;
    e.seg.motion = 1;
    e.seg.feed = 500;
    e.seg.start = pos_;
    e.seg.end = pos_;
    if (x != kKeep) e.seg.end[0] = x;
    if (y != kKeep) e.seg.end[1] = y;
    if (z != kKeep) e.seg.end[2] = z;
    return e;
  }
  CompRingEntry ArcTo(double x, double y, double cx, double cy, bool ccw) const {
    CompRingEntry e = LineTo(x, y);
    e.seg.kind = COMP_KIND_ARC;
    e.seg.motion = ccw ? 1 : 0;
    e.seg.centre = {cx, cy};
    e.radius = std::hypot(pos_[0] - cx, pos_[1] - cy);
    return e;
  }
  int32_t Line(double x, double y, double z = kKeep) { return Block(LineTo(x, y, z)); }
  int32_t Arc(double x, double y, double cx, double cy, bool ccw) { return Block(ArcTo(x, y, cx, cy, ccw)); }

  static void G(int g7) { gModalG[7] = g7; }
  static void D(double d) {
    gBlockWords[WORD_D] = d;
    gBlockWordSet[WORD_D] = 1;
  }
  static CompRingEntry& Entry(int n) { return gCompRing[static_cast<size_t>(CutComp_RingIndex(n))]; }
  static const std::vector<CompSegment>& Out() { return gFakeSubmittedSegments; }
  static int Submissions() { return FakeCalls_Count("Plan_SubmitMoves"); }

  // Restores a context as a resume inside compensation would: ring empty,
  // group 7 already G41.
  void ResumeInside(CompPoint at) {
    gCompRingCount = 0;
    gCompDNumber = 1;
    gCompRadius = 2;
    gCompSide = 0;
    gCompPos = {at.x, at.y};
    G(41);
    gPrevModalG[7] = 41;
  }

  AxisTable pos_{};
  int32_t line_ = 0;
  struct OffsetPair {
    CompRingEntry programmed;
    CompSegment emitted;
  };
  std::vector<OffsetPair> offsetPairs_;
};

void ExpectAt(CompPoint got, CompPoint want, double eps = 1e-12) {
  EXPECT_NEAR(got.x, want.x, eps);
  EXPECT_NEAR(got.y, want.y, eps);
}

// ---- state machine table ------------------------------------------------------------

TEST_F(CutCompTest, StartUpNeedsAUsableDWord) {
  struct Row {
    const char* name;
    bool given;
    double d;
  };
  const Row rows[] = {{"absent", false, 1}, {"D0", true, 0}, {"D17", true, 17}, {"D0.5", true, 0.5},
                      {"D2.7 (no radius number, not D2)", true, 2.7}, {"NaN", true, kNaN}, {"D-1", true, -1}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    gCompRingCount = 0;
    gCompDNumber = 0;
    gCompRadius = 0;
    G(41);
    if (row.given) D(row.d);
    EXPECT_EQ(Line(-10, 0), 52);
    // Context unchanged; the entry stays in the ring without a valid state.
    EXPECT_EQ(gCompDNumber, 0);
    EXPECT_EQ(gCompRadius, 0);
    EXPECT_EQ(gCompRingCount, 1);
    EXPECT_EQ(Submissions(), 0);
    gBlockWordSet.fill(0);
  }
}

TEST_F(CutCompTest, DWordSelectsTheRadiusAndItsSignTheSide) {
  gToolRadii[15] = 3;
  gToolRadii[1] = 1.5;
  gToolRadii[4] = -2.5;
  struct Row {
    const char* name;
    int g;
    double d;
    int32_t dNumber;
    double radius;
    int32_t side;
  };
  const Row rows[] = {
      {"G41 D16", 41, 16, 16, 3, 0},   {"G42 D1", 42, 1, 1, 2, 1},
      {"G41 D5 negative", 41, 5, 5, 2.5, 1}, {"G42 D5 negative", 42, 5, 5, 2.5, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    gCompRingCount = 0;
    gPrevModalG[7] = 40;
    G(row.g);
    D(row.d);
    pos_ = {-20, 0, 0, 0, 0};
    ASSERT_EQ(Line(-10, 0), 0);
    EXPECT_EQ(gCompDNumber, row.dNumber);
    EXPECT_EQ(gCompRadius, row.radius);
    EXPECT_EQ(gCompSide, row.side);
    EXPECT_EQ(Entry(1).state, COMP_STARTUP);
    ExpectAt({gCompPos[0], gCompPos[1]}, {-20, 0});
  }
}

TEST_F(CutCompTest, G42WithoutG40AndANewDKeepRadiusAndSide) {
  gToolRadii[1] = 5;
  pos_ = {-10, 0, 0, 0, 0};
  G(41);
  D(1);
  ASSERT_EQ(Line(0, 0), 0);
  ASSERT_EQ(Line(0, 10), 0);  // start-up emitted: (-10,0) -> (-2,0)
  G(42);
  D(2);
  ASSERT_EQ(Line(10, 10), 0);  // corner as for G41 r 2: inside, (-2, 12)
  EXPECT_EQ(gCompSide, 0);
  EXPECT_EQ(gCompRadius, 2);
  EXPECT_EQ(gCompDNumber, 1);
  ASSERT_EQ(Out().size(), 2u);
  ExpectAt(End(Out()[1]), {-2, 12});
}

TEST_F(CutCompTest, WhichBlocksStartUpCancelOrPass) {
  // Start-up without motion in the plane: 56; with X changing: held.
  pos_ = {-10, 0, 5, 0, 0};
  G(41);
  D(1);
  EXPECT_EQ(Line(kKeep, kKeep, 0), 56);
  gCompRingCount = 0;
  D(1);
  ASSERT_EQ(Line(0, kKeep, 0), 0);
  EXPECT_EQ(gCompRingCount, 1);
  EXPECT_EQ(Entry(1).state, COMP_STARTUP);
  EXPECT_EQ(Submissions(), 1);
  EXPECT_EQ(gCompOutCount, 0);

  // An F-only block under G1 passes.
  ASSERT_EQ(Line(kKeep, kKeep), 0);
  EXPECT_EQ(Entry(2).state, COMP_PASS);

  // Start-up directly followed by cancel: 56, the ring keeps its entries.
  G(40);
  EXPECT_EQ(Line(-10, 0), 56);
  EXPECT_EQ(gCompRingCount, 3);
  EXPECT_EQ(gCompOutCount, 0);

  // Arc start-up and arc cancel.
  gCompRingCount = 0;
  gPrevModalG[7] = 40;
  G(41);
  D(1);
  EXPECT_EQ(Arc(10, 0, 5, 0, false), 56);
  gCompRingCount = 0;
  D(1);
  ASSERT_EQ(Line(10, 10), 0);
  ASSERT_EQ(Line(20, 10), 0);
  G(40);
  EXPECT_EQ(Arc(30, 10, 25, 10, false), 56);
  EXPECT_EQ(Line(kKeep, kKeep, 7), 56);  // cancel without motion in the plane
}

// ---- held Z-only blocks --------------------------------------------------------------

TEST_F(CutCompTest, ZOnlyBlocksRunAtTheCornerPointAndTheSixthEntryIsRefused) {
  pos_ = {-10, 0, 0, 0, 0};
  G(41);
  D(1);
  ASSERT_EQ(Line(0, 0), 0);
  ASSERT_EQ(Line(0, 10), 0);
  gFakeSubmittedSegments.clear();
  for (double z : {-1.0, -2.0, -3.0}) {
    ASSERT_EQ(Line(kKeep, kKeep, z), 0);
    EXPECT_EQ(gCompOutCount, 0);
  }
  ASSERT_EQ(Line(10, 10), 0);  // left turn: inside corner at (-2, 12)
  ASSERT_EQ(Out().size(), 4u);
  ExpectAt(Start(Out()[0]), {-2, 0});
  ExpectAt(End(Out()[0]), {-2, 12});
  for (int i = 1; i <= 3; ++i) {
    SCOPED_TRACE(i);
    const CompSegment& z = Out()[static_cast<size_t>(i)];
    ExpectAt(Start(z), {-2, 12});
    ExpectAt(End(z), {-2, 12});
    EXPECT_EQ(z.end[2], -i);
    EXPECT_EQ(z.state.compPoint[0], -2);
    EXPECT_EQ(z.state.compPoint[1], 12);
  }
  EXPECT_EQ(gCompRingCount, 1);  // the XY block is held
  EXPECT_EQ(Entry(1).state, COMP_ACTIVE);

  // Four pass entries behind it fill the ring; the next block is refused
  // before anything of it runs.
  for (double z : {-4.0, -5.0, -6.0, -7.0}) ASSERT_EQ(Line(kKeep, kKeep, z), 0);
  EXPECT_EQ(gCompRingCount, 5);
  const int32_t start = gCompRingStart;
  std::vector<CompRingEntry> before;
  for (int n = 1; n <= 5; ++n) before.push_back(Entry(n));
  const int subs = Submissions();
  EXPECT_EQ(Line(20, 10), 55);
  EXPECT_EQ(gCompRingCount, 5);
  EXPECT_EQ(gCompRingStart, start);
  for (int n = 1; n <= 5; ++n) {
    EXPECT_EQ(std::memcmp(&Entry(n), &before[static_cast<size_t>(n - 1)], sizeof(CompRingEntry)), 0) << n;
  }
  EXPECT_EQ(Submissions(), subs);
  // What the run end reports as not executed.
  EXPECT_EQ(CutComp_DroppedCount(), 5);
  ASSERT_NE(CutComp_OldestHeldState(), nullptr);
  EXPECT_EQ(CutComp_OldestHeldState()->line, Entry(1).seg.state.line);
  gCompRingCount = 0;
  EXPECT_EQ(CutComp_OldestHeldState(), nullptr);
  EXPECT_EQ(CutComp_DroppedCount(), 0);
}

TEST_F(CutCompTest, ConnectingLinesStayAtTheHeldMovesEndOutsideThePlane) {
  // The held move also moves Z (0 -> -1) and A; the acute corner's joining
  // lines must neither move Z/A back nor forward.
  pos_ = {-10, 0, 0, 0, 0};
  gAxisCount = 4;
  G(41);
  D(1);
  ASSERT_EQ(Line(0, 0), 0);
  CompRingEntry e = LineTo(0, -10, -1);
  e.seg.end[3] = 30;
  ASSERT_EQ(Block(e), 0);  // start-up emitted; this move is held
  gFakeSubmittedSegments.clear();
  ASSERT_EQ(Line(-5, 0), 0);  // from -y to up-left: right turn of 153 degrees, acute
  ASSERT_EQ(Out().size(), 2u);
  for (size_t i = 1; i < 2; ++i) {
    EXPECT_EQ(Out()[i].kind, COMP_KIND_LINE);
    EXPECT_EQ(Out()[i].start[2], -1);
    EXPECT_EQ(Out()[i].end[2], -1);
    EXPECT_EQ(Out()[i].start[3], 30);
    EXPECT_EQ(Out()[i].end[3], 30);
    EXPECT_EQ(Out()[i].state.compPoint, Out()[0].state.compPoint);
  }
  EXPECT_EQ(Out()[0].end[2], -1);
}

// ---- resume rows -----------------------------------------------------------------------

TEST_F(CutCompTest, ResumeRows) {
  // ACTIVE is held.
  pos_ = {0, 0, 0, 0, 0};
  ResumeInside({-2, 0});
  ASSERT_EQ(Line(0, 10), 0);
  EXPECT_EQ(gCompRingCount, 1);
  EXPECT_EQ(gCompOutCount, 0);

  // PASS is emitted at the restored point.
  ResumeInside({3, 4});
  ASSERT_EQ(Line(kKeep, kKeep, -5), 0);
  ASSERT_EQ(Out().size(), 1u);
  ExpectAt(Start(Out()[0]), {3, 4});
  ExpectAt(End(Out()[0]), {3, 4});
  EXPECT_EQ(Out()[0].end[2], -5);
  EXPECT_EQ(gCompRingCount, 0);

  // CANCEL runs from the restored point to its programmed end.
  ResumeInside({3, 4});
  G(40);
  ASSERT_EQ(Line(-10, -10), 0);
  ASSERT_EQ(Out().size(), 2u);
  ExpectAt(Start(Out()[1]), {3, 4});
  ExpectAt(End(Out()[1]), {-10, -10});
  EXPECT_EQ(gCompRingCount, 0);
}

// ---- compensation off ------------------------------------------------------------------

TEST_F(CutCompTest, OffEmitsEachBlockUnchanged) {
  pos_ = {1, 2, 3, 0, 0};
  gBlockState.compPoint = {99, 99};
  ASSERT_EQ(Line(5, 6, 7), 0);
  ASSERT_EQ(Arc(9, 2, 5, 2, false), 0);
  ASSERT_EQ(Out().size(), 2u);
  EXPECT_EQ(FakeCalls_LastArgs("Plan_SubmitMoves"), std::vector<double>{1});
  const CompSegment& a = Out()[0];
  EXPECT_EQ(a.start, (AxisTable{1, 2, 3, 0, 0}));
  EXPECT_EQ(a.end, (AxisTable{5, 6, 7, 0, 0}));
  EXPECT_EQ(a.state.compPoint, (std::array<double, 2>{1, 2}));
  const CompSegment& b = Out()[1];
  EXPECT_EQ(b.kind, COMP_KIND_ARC);
  EXPECT_EQ(b.centre, (std::array<double, 2>{5, 2}));
  EXPECT_EQ(b.state.compPoint, (std::array<double, 2>{5, 6}));
  EXPECT_EQ(gBlockState.compPoint, (std::array<double, 2>{5, 6}));
  EXPECT_EQ(gCompPos, (std::array<double, 2>{9, 2}));
  EXPECT_EQ(gCompRingCount, 0);
  EXPECT_EQ(gCompDNumber, 0);

  // A block read from a called file leaves compPoint alone.
  gBlockState.fromCalledFile = 1;
  gBlockState.compPoint = {42, 43};
  ASSERT_EQ(Line(0, 0), 0);
  EXPECT_EQ(Out()[2].state.compPoint, (std::array<double, 2>{42, 43}));
  EXPECT_EQ(gBlockState.compPoint, (std::array<double, 2>{42, 43}));
  EXPECT_EQ(gCompPos, (std::array<double, 2>{0, 0}));
}

// Compensation off, the block state goes from gBlockState straight to the
// segment, never through the ring slot, which still holds an earlier move's
// state; a block that fails with its entry still held gets the state there.
TEST_F(CutCompTest, OffTakesTheBlocksStateAndAHeldEntryKeepsIt) {
  auto staleSlot = [this](double x, double y) {
    CompRingEntry e = LineTo(x, y);
    std::memset(static_cast<void*>(&e.seg.state), 0x5a, sizeof(BlockState));
    return e;
  };
  gBlockState.spindleS = 321;
  ASSERT_EQ(Block(staleSlot(5, 6)), 0);
  ASSERT_EQ(Out().size(), 1u);
  EXPECT_EQ(std::memcmp(&Out()[0].state, &gBlockState, sizeof(BlockState)), 0);
  pos_ = {5, 6, 0, 0, 0};

  // Start-up held; then a block that takes no part (G40 after G40, as a
  // mended modal state could give) fails with both entries held.
  G(41);
  D(1);
  ASSERT_EQ(Line(10, 6), 0);
  ASSERT_EQ(gCompRingCount, 1);
  G(40);
  gPrevModalG[7] = 40;
  gBlockState.spindleS = 654;
  EXPECT_EQ(Block(staleSlot(20, 6)), ERR_COMP_SEQUENCE);
  ASSERT_EQ(gCompRingCount, 2);
  EXPECT_EQ(std::memcmp(&Entry(2).seg.state, &gBlockState, sizeof(BlockState)), 0);
  EXPECT_EQ(Entry(2).seg.state.spindleS, 654);
  EXPECT_EQ(CutComp_OldestHeldState()->line, Entry(1).seg.state.line);
}

// ---- bad geometry never reaches the planner ---------------------------------------

TEST_F(CutCompTest, ArcTooSmallForTheToolGives57WithNothingSubmitted) {
  // Counter-clockwise arcs of radius 1.5 < r 2 with the tool (left) inside.
  const double c = std::cos(-120 * COMP_PI / 180), s = std::sin(-120 * COMP_PI / 180);
  struct Row {
    const char* name;
    bool viaActive;  // start-up, then a compensated line into the arc
    CompPoint end, centre;
  };
  const Row rows[] = {
      {"start-up (tangent)", false, {0, 3}, {0, 1.5}},
      {"obtuse", true, {1.5, -1.5}, {1.5, 0}},
      {"acute", true, {-3 * s, 3 * c}, {-1.5 * s, 1.5 * c}},
      {"parallel", true, {0, 3}, {0, 1.5}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    gCompRingCount = 0;
    gPrevModalG[7] = 40;
    pos_ = {row.viaActive ? -20.0 : -10.0, 0, 0, 0, 0};
    G(41);
    D(1);
    ASSERT_EQ(Line(row.viaActive ? -10 : 0, 0), 0);
    if (row.viaActive) {
      ASSERT_EQ(Line(0, 0), 0);
    }
    const int subs = Submissions();
    const int32_t held = gCompRingCount;
    EXPECT_EQ(Arc(row.end.x, row.end.y, row.centre.x, row.centre.y, true), 57);
    EXPECT_EQ(Submissions(), subs);
    EXPECT_EQ(gCompOutCount, 0);
    EXPECT_EQ(gCompRingCount, held + 1);
  }
  // Cancel out of such an arc (held after a resume).
  pos_ = {-1.5, 1.5, 0, 0, 0};
  ResumeInside({-0.5, 1.5});
  ASSERT_EQ(Arc(0, 0, 0, 1.5, true), 0);
  G(40);
  const int subs = Submissions();
  EXPECT_EQ(Line(10, 0), 57);
  EXPECT_EQ(Submissions(), subs);
  EXPECT_EQ(gCompRingCount, 2);
}

// ---- path properties -------------------------------------------------------------------

struct Element {
  bool arc;
  CompPoint end;
  CompPoint centre;  // arcs
  bool ccw;
};

struct Contour {
  const char* name;
  CompPoint start;  // on a straight part, so the way in and out is straight
  std::vector<Element> elements;
};

Element L(double x, double y) { return {false, {x, y}, {}, false}; }
Element A(double x, double y, double cx, double cy, bool ccw) { return {true, {x, y}, {cx, cy}, ccw}; }

const Contour kContours[] = {
    {"square", {0, 10}, {L(0, 20), L(20, 20), L(20, 0), L(0, 0), L(0, 10)}},
    {"rounded rectangle",
     {0, 10},
     {L(0, 15), A(5, 20, 5, 15, false), L(35, 20), A(40, 15, 35, 15, false), L(40, 5), A(35, 0, 35, 5, false),
      L(5, 0), A(0, 5, 5, 5, false), L(0, 10)}},
    {"slot", {10, 6}, {L(0, 6), A(0, -6, 0, 0, true), L(20, -6), A(20, 6, 20, 0, true), L(10, 6)}},
    {"V pocket", {0, 20}, {L(-10, 20), L(0, 0), L(10, 20), L(0, 20)}},
    // Arcs of radius 15 meeting at an apex, on a straight base: corners
    // between lines and arcs and between two arcs.
    {"arch",
     {0, 0},
     {L(10, 0), A(0, 14.142135623730951, -5, 0, true), A(-10, 0, 5, 0, true), L(0, 0)}},
};

// Arc sweep from angle a0 to a1 in the direction of travel, in [0, 2π).
double Sweep(double a0, double a1, bool ccw) {
  double s = ccw ? a1 - a0 : a0 - a1;
  while (s < 0) s += 2 * COMP_PI;
  while (s >= 2 * COMP_PI) s -= 2 * COMP_PI;
  return s;
}

// Points along an emitted or programmed line or arc.
std::vector<CompPoint> Samples(CompPoint a, CompPoint b, bool arc, CompPoint c, bool ccw, int n = 40) {
  std::vector<CompPoint> out;
  if (!arc) {
    for (int i = 0; i <= n; ++i) {
      const double t = static_cast<double>(i) / n;
      out.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
    }
    return out;
  }
  const double R = TestDist(a, c);
  const double a0 = std::atan2(a.y - c.y, a.x - c.x);
  const double sweep = Sweep(a0, std::atan2(b.y - c.y, b.x - c.x), ccw);
  out.push_back(a);
  for (int i = 1; i < n; ++i) {
    const double ang = a0 + (ccw ? 1 : -1) * sweep * i / n;
    out.push_back({c.x + R * std::cos(ang), c.y + R * std::sin(ang)});
  }
  out.push_back(b);  // the end itself: an arc ending off its circle shows here
  return out;
}

double DistToElement(CompPoint p, CompPoint from, const Element& e) {
  if (!e.arc) {
    const double dx = e.end.x - from.x, dy = e.end.y - from.y;
    double t = ((p.x - from.x) * dx + (p.y - from.y) * dy) / (dx * dx + dy * dy);
    t = std::fmax(0, std::fmin(1, t));
    return TestDist(p, {from.x + t * dx, from.y + t * dy});
  }
  const double a0 = std::atan2(from.y - e.centre.y, from.x - e.centre.x);
  const double sweep = Sweep(a0, std::atan2(e.end.y - e.centre.y, e.end.x - e.centre.x), e.ccw);
  const double ap = Sweep(a0, std::atan2(p.y - e.centre.y, p.x - e.centre.x), e.ccw);
  if (ap <= sweep) return std::fabs(TestDist(p, e.centre) - TestDist(from, e.centre));
  return std::fmin(TestDist(p, from), TestDist(p, e.end));
}

struct SweepCase {
  const Contour* contour;
  int g;          // 41 or 42
  double inDeg;   // way in: 0 along the first element, 90 square to it, from the tool side
  double outDeg;  // way out, the same for the last element
};

void PrintTo(const SweepCase& k, std::ostream* os) {
  *os << k.contour->name << " G" << k.g << " in " << k.inDeg << " out " << k.outDeg;
}

class CutCompPath : public CutCompTest, public ::testing::WithParamInterface<SweepCase> {};

TEST_P(CutCompPath, ContinuousNoGougeOffsetsAtR) {
  const SweepCase& k = GetParam();
  const Contour& ct = *k.contour;
  const double r = 2;
  const int32_t side = k.g - 41;
  // Tool-side normal of a direction: left for G41, right for G42.
  auto toolNormal = [&](CompLine dir) { return CutComp_PointAlong({0, 0}, dir, 1, side); };

  // Direction of the first element at the start and of the last at the end
  // (both straight by construction).
  const CompLine first = CutComp_LineThroughPoints(ct.start, ct.elements.front().end);
  const CompPoint before = ct.elements.size() > 1 ? ct.elements[ct.elements.size() - 2].end : ct.start;
  const CompLine last = CutComp_LineThroughPoints(before, ct.elements.back().end);
  const double inA = k.inDeg * COMP_PI / 180, outA = k.outDeg * COMP_PI / 180;
  const CompPoint n1 = toolNormal(first), n2 = toolNormal(last);
  const CompPoint S{ct.start.x + 5 * (-std::cos(inA) * first.b + std::sin(inA) * n1.x),
                    ct.start.y + 5 * (std::cos(inA) * first.a + std::sin(inA) * n1.y)};
  const CompPoint E{ct.start.x + 5 * (std::cos(outA) * last.b + std::sin(outA) * n2.x),
                    ct.start.y + 5 * (-std::cos(outA) * last.a + std::sin(outA) * n2.y)};

  // G0 to S, start-up to the contour, the contour, cancel to E.
  pos_ = {S.x - 30, S.y - 30, 0, 0, 0};
  ASSERT_EQ(Line(S.x, S.y), 0);
  G(k.g);
  D(1);
  ASSERT_EQ(Line(ct.start.x, ct.start.y), 0);
  for (const Element& e : ct.elements) {
    ASSERT_EQ(e.arc ? Arc(e.end.x, e.end.y, e.centre.x, e.centre.y, e.ccw) : Line(e.end.x, e.end.y), 0);
  }
  G(40);
  ASSERT_EQ(Line(E.x, E.y), 0);
  EXPECT_EQ(gCompRingCount, 0);

  const std::vector<CompSegment>& out = Out();
  ASSERT_GE(out.size(), ct.elements.size() + 3);
  for (size_t i = 1; i < out.size(); ++i) {
    EXPECT_NEAR(out[i].start[0], out[i - 1].end[0], 1e-12) << "segment " << i;
    EXPECT_NEAR(out[i].start[1], out[i - 1].end[1], 1e-12) << "segment " << i;
  }
  ExpectAt(End(out.back()), E, 0);

  // Between the way in (segment 1) and the way out (the last), the tool
  // never comes nearer than r to any element of the contour.
  for (size_t i = 2; i + 1 < out.size(); ++i) {
    const CompSegment& s = out[i];
    const bool arc = s.kind == COMP_KIND_ARC;
    for (CompPoint p : Samples(Start(s), End(s), arc, {s.centre[0], s.centre[1]}, s.motion == 1)) {
      CompPoint from = ct.start;
      for (const Element& e : ct.elements) {
        ASSERT_GE(DistToElement(p, from, e), r - 1e-9) << "segment " << i << " at " << p.x << ", " << p.y;
        from = e.end;
      }
    }
  }

  // Every offset element lies r from the element it offsets.
  ASSERT_EQ(offsetPairs_.size(), ct.elements.size());
  for (const OffsetPair& pair : offsetPairs_) {
    const CompSegment& s = pair.emitted;
    const bool arc = s.kind == COMP_KIND_ARC;
    ASSERT_EQ(arc, pair.programmed.seg.kind == COMP_KIND_ARC);
    for (CompPoint p : Samples(Start(s), End(s), arc, {s.centre[0], s.centre[1]}, s.motion == 1, 8)) {
      const double d = arc ? std::fabs(TestDist(p, {s.centre[0], s.centre[1]}) - pair.programmed.radius)
                           : std::fabs(TestLineDist(CutComp_EntryLine(pair.programmed), p));
      EXPECT_NEAR(d, r, 1e-9) << "line " << s.state.line;
    }
  }
}

std::vector<SweepCase> AllCases() {
  std::vector<SweepCase> cases;
  for (const Contour& c : kContours) {
    for (int g : {41, 42}) {
      for (double in : {0.0, 45.0, 90.0, 135.0}) cases.push_back({&c, g, in, in});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Contours, CutCompPath, ::testing::ValuesIn(AllCases()),
                         [](const ::testing::TestParamInfo<SweepCase>& info) {
                           std::string n = std::string(info.param.contour->name) + "_G" +
                                           std::to_string(info.param.g) + "_in" +
                                           std::to_string(static_cast<int>(info.param.inDeg));
                           for (char& ch : n) {
                             if (ch == ' ') ch = '_';
                           }
                           return n;
                         });

}  // namespace
