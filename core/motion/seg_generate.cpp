// Segment generation (see seg_generate.h): the per-period replay of a node's
// profile turned into line, arc, chord, blend and idle records.
#include "core/motion/seg_generate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/machine/alarm.h"
#include "core/machine/error_codes.h"
#include "core/machine/machine_state.h"
#include "core/machine/plan_para.h"
#include "core/motion/axis_regs.h"
#include "core/motion/motion_device.h"
#include "core/motion/seg_batch.h"
#include "core/motion/seg_history.h"
#include "interp/exec/error_report.h"
#include "interp/exec/executor.h"
#include "interp/run/run_file.h"
#include "interp/run/run_thread.h"
#include "planner/geometry.h"
#include "planner/seg_queue.h"
#include "planner/speed_profile.h"
#include "platform/clock.h"
#include "platform/convert.h"

namespace {

constexpr double kBlendLimitDeg = 60.0;
constexpr int kFastPollOverride = 150;  // up to this override the FIFO wait polls every 5 us
constexpr double kTwoPi = 2.0 * std::numbers::pi;

bool Stopped() { return gStopRequest.load(std::memory_order_acquire) == 1; }
bool Aborted() { return gRunAbort.load(std::memory_order_acquire) != 0; }

// A move the card cannot be given: the run stops with the numbered alarm and
// the node's line, as an interpreter error would, so the operator sees why.
// A stop whatever the message file's class: the walk ends here, and a run
// left going would wait for a cursor that never moves again.
int32_t StopRun(const SegmentNode* node, int32_t code, const char* why) {
  std::printf("segment generation: %s; run stopped with alarm %d\n", why, static_cast<int>(code));
  char file[PATH_TEXT_SIZE];
  GcProg_CopyRunFilePath(file);
  Alarm_RaiseStop(code, node->block.line, node->block.offset, file);
  return STREAM_GEN_BAD_PROFILE;
}

// The starvation report needs a predecessor that moved: a card that drained
// during a special node's wait did so on purpose.
bool PredecessorMoves(const SegmentNode* node) {
  auto lock = SegQueue_Lock();
  const SegmentNode* p = node->prev.load(std::memory_order_acquire);
  return p != nullptr && !SegNode_IsSpecial(p);
}

int32_t SendBatch(const SegmentNode* node, bool reportStarved) {
  SegBatch& b = gSegBatch;
  uint32_t level = 0;
  for (;;) {
    level = Card_FifoLevel();
    if (level <= CARD_FIFO_LIMIT) break;
    Clock_SleepUs(gFeedOverride.load(std::memory_order_relaxed) <= kFastPollOverride ? 5 : 1000);
    if (Stopped()) {
      Card_SetReg55(0);
      return ALARM_STOPPED;
    }
    if (Aborted()) break;
  }
  if (Aborted()) {
    b.count = 0;  // a paused run's records never reach the card
    b.records[0] = CardSegment{};
    return STREAM_GEN_ABORTED;
  }
  if (reportStarved && level == 0 && node != nullptr && gStreamFirstBatch.load() == 0 && PredecessorMoves(node)) {
    char file[PATH_TEXT_SIZE];
    GcProg_CopyRunFilePath(file);
    Interp_ReportError(ERR_CARD_STARVED, node->block.line, node->block.offset, file);
  }
  Card_WriteSegments(b.records.data(), SEG_BATCH_SIZE);
  Stream_LogSent(SEG_BATCH_SIZE);
  if (gFeedOverride.load(std::memory_order_relaxed) <= kFastPollOverride) Clock_SleepUs(1);
  b.count = 0;
  b.records[0] = CardSegment{};
  gStreamFirstBatch.store(0);
  return STREAM_GEN_DONE;
}

// One node's generation.
class Generator {
 public:
  Generator(SegmentNode* node, const PlanPara& pp) : node_(node), pp_(pp) {}

  int32_t Run(double startDistance, double* carryOut, SegProfileSnapshot* used) {
    SegQueue_BeginNode(node_, &snap_);
    if (used != nullptr) *used = snap_;
    if (!Plan_ProfileParamsValid(pp_)) {
      return StopRun(node_, ERR_FEED_NOT_POSITIVE, "interpolation period or jerk not positive");
    }
    axes_ = std::clamp(gAxisCount.load(std::memory_order_relaxed), 0, AXIS_MAX);
    line_ = (node_->kindFlags & SEG_KIND_LINE) != 0;
    if (!line_ && !SetUpArc()) return StopRun(node_, ERR_BAD_PLANE, "arc node with a bad plane");
    const bool moved = startDistance > 0 && StartInside(startDistance);
    prevRemaining_ = moved ? snap_.length - startDistance : snap_.length;
    const int64_t periods = Plan_ReplayProfile(
        pp_, snap_, [this](const ProfilePeriod& p) { return Period(p); }, ReplayStart{startDistance, moved});
    if (result_ != STREAM_GEN_DONE) return result_;
    if (!finished_) {
      if (periods < 0) return StopRun(node_, ERR_FEED_NOT_POSITIVE, "node profile makes no progress");
      EndNode();  // nothing to run (no length left)
    }
    *carryOut = carry_;
    return STREAM_GEN_DONE;
  }

 private:
  double Ppu(int a) const { return pp_.pulsesPerUnit[static_cast<size_t>(a)]; }

  bool SetUpArc() {
    plane_ = SegKind_Axis(node_->kindFlags);
    if (!Geo_PlaneValid(plane_)) return false;
    dir_ = (node_->kindFlags & SEG_KIND_ARC_CCW) != 0 ? ARC_CCW : ARC_CW;
    p0_ = Geo_PlaneAxis(plane_, 0);
    p1_ = Geo_PlaneAxis(plane_, 1);
    const auto& d = node_->delta;
    x0_ = RoundHalfAwayI32(d[0] * Ppu(p0_));
    y0_ = RoundHalfAwayI32(d[1] * Ppu(p1_));
    x1_ = RoundHalfAwayI32(d[2] * Ppu(p0_));
    y1_ = RoundHalfAwayI32(d[3] * Ppu(p1_));
    comp_ = {Geo_PlaneAxis(plane_, 2), 3, 4};
    for (size_t j = 0; j < 3; ++j) {
      compTot_[j] = comp_[j] < axes_ ? RoundHalfAwayI32(d[j + 4] * Ppu(comp_[j])) : 0;
    }
    st_ = Stream_ArcStart(x0_, y0_, dir_);
    return true;
  }

  // Pulses already out at startDistance (the part a blend has sent).
  bool StartInside(double startDistance) {
    bool moved = false;
    if (line_) {
      for (int a = 0; a < axes_; ++a) {
        const size_t i = static_cast<size_t>(a);
        sent_[i] = RoundHalfAwayI32(node_->dirStart[i] * startDistance * Ppu(a));
        moved = moved || sent_[i] != 0;
      }
      return moved;
    }
    const double frac = startDistance / snap_.length;
    for (size_t j = 0; j < 3; ++j) {
      if (comp_[j] < axes_) compSent_[j] = RoundHalfAwayI32(node_->delta[j + 4] * frac * Ppu(comp_[j]));
      moved = moved || compSent_[j] != 0;
    }
    int32_t tx = 0, ty = 0;
    Turned(frac, tx, ty);
    if (tx != st_.x || ty != st_.y) {
      int32_t steps = 0;
      Stream_ArcQuadrantSteps(&st_, dir_, &steps, tx, ty);
      progress_ = Unwrap(AngleOf(st_.x, st_.y), node_->sweep * frac);
    }
    return moved || st_.x != x0_ || st_.y != y0_;
  }

  void Turned(double frac, int32_t& tx, int32_t& ty) const {
    const double angle = node_->sweep * frac * (dir_ == ARC_CCW ? 1.0 : -1.0);
    const double c = std::cos(angle), s = std::sin(angle);
    tx = RoundHalfAwayI32(x0_ * c - y0_ * s);
    ty = RoundHalfAwayI32(x0_ * s + y0_ * c);
  }

  // Angle travelled from the arc's start point to (x, y), in [0, 2 pi).
  double AngleOf(int32_t x, int32_t y) const {
    const double cross = static_cast<double>(x0_) * y - static_cast<double>(y0_) * x;
    const double dot = static_cast<double>(x0_) * x + static_cast<double>(y0_) * y;
    double a = std::atan2(cross, dot);
    if (dir_ == ARC_CW) a = -a;
    return a < 0 ? a + kTwoPi : a;
  }
  static double Unwrap(double a, double near) { return a + kTwoPi * std::round((near - a) / kTwoPi); }

  bool Period(const ProfilePeriod& p) {
    double remaining = p.remaining;
    const double previous = prevRemaining_;
    prevRemaining_ = remaining;
    carry_ = 0;
    CardSegment rec;
    ArcEnd end;
    if (line_) {
      LineRecord(rec, remaining);
    } else {
      ArcRecord(rec, end, remaining, previous);
    }
    if (rec.total > 0) {
      rec.rate = Stream_Rate(rec.total, p.duration);
      if (emitted_ == 0) {
        Stream_MarkNodeStart(&rec);
      } else {
        rec.flags = static_cast<uint8_t>(rec.flags & ~CSEG_FLAG_NODE_START);
      }
      ++emitted_;
      if (!Stage(rec, end, true)) return false;
    } else if (remaining > 0) {
      // Too slow to move a pulse this period: let the period pass.
      CardSegment idle;
      idle.flags = CSEG_FLAG_NO_MOTION;
      idle.control = CSEG_CTRL_DWELL;
      idle.period = Conv_TruncU32(pp_.period * CARD_CLOCK_HZ);
      idle.total = 1;
      if (!Stage(idle, ArcEnd{}, false)) return false;
    }
    if (remaining <= 0) {
      EndNode();
      return false;
    }
    return true;
  }

  // Stages and sends a full batch; false ends the node (stop or abort).
  bool Stage(const CardSegment& rec, const ArcEnd& end, bool reportStarved) {
    SegBatch& b = gSegBatch;
    b.records[static_cast<size_t>(b.count)] = rec;
    b.arcEnd[static_cast<size_t>(b.count)] = end;
    ++b.count;
    if (Stopped()) {
      result_ = ALARM_STOPPED;
      return false;
    }
    if (b.count >= SEG_BATCH_SIZE) {
      const int32_t r = SendBatch(node_, reportStarved);
      if (r != STREAM_GEN_DONE) {
        result_ = r;
        return false;
      }
    }
    b.records[static_cast<size_t>(b.count)] = CardSegment{};
    return true;
  }

  void EndNode() {
    finished_ = true;
    if (emitted_ == 0) gStreamSkippedNodes.fetch_add(1);
  }

  void Header(CardSegment& rec) const {
    CardSeg_SetHeader(rec, node_->kindFlags, node_->specialFlags, node_->outputFlags, node_->waitFlags);
  }

  void LineRecord(CardSegment& rec, double& remaining) {
    std::array<int32_t, AXIS_MAX> now{}, pulses{};
    bool allOut = true;
    for (int a = 0; a < axes_; ++a) {
      const size_t i = static_cast<size_t>(a);
      const int32_t tot = RoundHalfAwayI32(node_->delta[i] * Ppu(a));
      now[i] = remaining <= 0 ? tot : tot - RoundHalfAwayI32(node_->dirStart[i] * remaining * Ppu(a));
      pulses[i] = now[i] - sent_[i];
      allOut = allOut && now[i] == tot;
    }
    Header(rec);
    Stream_BuildLine(&rec, pulses);
    sent_ = now;
    if (remaining > 0 && allOut) remaining = 0;  // every pulse is out: the node ends here
    if (snap_.cornerAngle <= kBlendLimitDeg && remaining < 0 && rec.total > 0) {
      carry_ = -remaining;
      Blend(pulses);
      rec.kind |= CSEG_KIND_FEED;
      Stream_BuildLine(&rec, pulses);
    }
  }

  void ArcRecord(CardSegment& rec, ArcEnd& end, double& remaining, double previous) {
    const bool last = remaining <= 0;
    const double frac = last ? 1.0 : (snap_.length - remaining) / snap_.length;
    std::array<int32_t, 3> compNow = compTot_;
    if (!last) {
      for (size_t j = 0; j < 3; ++j) {
        if (comp_[j] < axes_) compNow[j] = RoundHalfAwayI32(node_->delta[j + 4] * frac * Ppu(comp_[j]));
      }
    }
    int32_t tx = x1_, ty = y1_;
    if (!last) Turned(frac, tx, ty);
    const bool planeStays = tx == st_.x && ty == st_.y;
    if (planeStays && compNow == compSent_) return;  // total 0
    const double tol = pp_.pathTolerance;
    if (last && (snap_.cornerAngle <= kBlendLimitDeg || previous <= tol || std::fabs(remaining) <= tol)) {
      Chord(rec, remaining);
      return;
    }
    // Walk only forward: a rounded target that lies at or behind the stepper
    // (the stepper reaches a target's driving coordinate, not always its other
    // one) would make the step rule go once round the circle.
    ArcStepState walked = st_;
    int32_t steps = 0;
    double walkedProgress = progress_;
    if (!planeStays) {
      const double targetAngle = Unwrap(AngleOf(tx, ty), node_->sweep * frac);
      if (targetAngle > progress_ && Stream_ArcQuadrantSteps(&walked, dir_, &steps, tx, ty) == 1) {
        walkedProgress = Unwrap(AngleOf(walked.x, walked.y), targetAngle);
      } else {
        walked = st_;
        steps = 0;
      }
    }
    // The node must end on its end point, where the next node starts.
    if (last && (walked.x != x1_ || walked.y != y1_)) {
      Chord(rec, remaining);
      return;
    }
    Header(rec);
    rec.kind = static_cast<uint8_t>((rec.kind & ~CSEG_KIND_QUADRANT_MASK) |
                                    ((st_.quadrant & 3) << CSEG_KIND_QUADRANT_SHIFT));
    rec.control = static_cast<uint16_t>(rec.control & ~CSEG_CTRL_ON_AXIS);
    if (st_.onAxis != 0) rec.control |= CSEG_CTRL_ON_AXIS;
    rec.counts[0] = static_cast<uint32_t>(st_.x);
    rec.counts[4] = static_cast<uint32_t>(st_.y);
    rec.arcError = st_.error;
    rec.period = Stream_ArcPeriod();
    std::array<int32_t, 3> compPulses{};
    for (size_t j = 0; j < 3; ++j) compPulses[j] = compNow[j] - compSent_[j];
    compSent_ = compNow;
    st_ = walked;
    progress_ = walkedProgress;
    end = ArcEnd{st_.x, st_.y, st_.error};
    Stream_FillArcSlots(&rec, plane_, static_cast<uint32_t>(steps), compPulses);
  }

  // A line record from the stepper's point to the arc's end, carrying on
  // through a gentle corner.
  void Chord(CardSegment& rec, double remaining) {
    std::array<int32_t, AXIS_MAX> pulses{};
    pulses[static_cast<size_t>(p0_)] = x1_ - st_.x;
    pulses[static_cast<size_t>(p1_)] = y1_ - st_.y;
    for (size_t j = 0; j < 3; ++j) {
      if (comp_[j] < axes_) pulses[static_cast<size_t>(comp_[j])] = compTot_[j] - compSent_[j];
    }
    st_.x = x1_;
    st_.y = y1_;
    compSent_ = compTot_;
    rec = CardSegment{};
    if (snap_.cornerAngle <= kBlendLimitDeg) {
      carry_ = std::max(0.0, -remaining);
      Blend(pulses);
    }
    rec.kind |= CSEG_KIND_FEED;
    Stream_BuildLine(&rec, pulses);
  }

  // Adds the following nodes' pulses up to the overshoot carry_. Ends at a
  // corner above 60 degrees, at the queue's end, at a node not planned yet
  // and at a special node, all of which drop the overshoot.
  void Blend(std::array<int32_t, AXIS_MAX>& pulses) {
    const SegmentNode* cur = node_;
    double corner = snap_.cornerAngle;
    while (corner <= kBlendLimitDeg) {
      SegmentNode* next = nullptr;
      {
        auto lock = SegQueue_Lock();
        next = cur->next.load(std::memory_order_acquire);
        if (next != nullptr && (!SegQueue_IsReady(next) || SegNode_IsSpecial(next))) next = nullptr;
      }
      if (next == nullptr) break;
      SegProfileSnapshot ns;
      SegQueue_BeginNode(next, &ns);
      std::array<int32_t, AXIS_MAX> add{};
      const int32_t inside = Stream_PulsesAtDistance(next, carry_, add);
      for (size_t a = 0; a < AXIS_MAX; ++a) pulses[a] += add[a];
      if (inside == 1) return;  // the blend ends inside next
      carry_ = std::max(0.0, carry_ - ns.length);
      SegQueue_CursorNext();
      gStreamSkippedNodes.fetch_add(1);
      cur = next;
      corner = ns.cornerAngle;
    }
    carry_ = 0;
  }

  SegmentNode* node_;
  const PlanPara& pp_;
  SegProfileSnapshot snap_;
  int axes_ = 0;
  bool line_ = true;
  std::array<int32_t, AXIS_MAX> sent_{};
  // arc
  int32_t plane_ = 0, dir_ = 0;
  int p0_ = 0, p1_ = 1;
  int32_t x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
  std::array<int, 3> comp_{};
  std::array<int32_t, 3> compTot_{}, compSent_{};
  ArcStepState st_{};
  double progress_ = 0;  // angle the stepper has travelled from the start
  // per call
  double prevRemaining_ = 0;
  double carry_ = 0;
  int emitted_ = 0;
  bool finished_ = false;
  int32_t result_ = STREAM_GEN_DONE;
};

}  // namespace

int32_t Stream_GenerateBlock(SegmentNode* node, double startDistance, double* carry, SegProfileSnapshot* used) {
  double ignored = 0;
  double& out = carry != nullptr ? *carry : ignored;
  out = 0;
  if (node == nullptr) return STREAM_GEN_DONE;
  Generator g(node, PlanPara_Current());
  return g.Run(startDistance, &out, used);
}
