// Record execution model of the simulated card (rules in sim_records.h).
#include "platform/sim_records.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/sim_card.h"

namespace {

// Executes the records queued in the card's FIFO as simulated card time passes. Advance spends
// each elapsed time slice on the current record: TakeNext pops and decodes it, Place moves the
// axes to the reached fraction, and Finish logs it. Writes to the control register switch the run
// state in AfterWrite, and ResetModel returns everything but the config to its initial state.
// These hooks share the single gModel, and each ends a state change with PublishStatus, which puts
// the result into the readable status word.
constexpr uint32_t kRegControl = 0;
constexpr uint32_t kRegBegunLow = 16;
constexpr uint32_t kRegOutputsLow = 25;
constexpr uint32_t kRegProgramPeriodLow = 24;
constexpr uint32_t kRegAxisPeriodLow = 12;
constexpr uint32_t kRegCfgB = 3;
constexpr uint16_t kCfgBIndependent = 1u << 2;
constexpr uint16_t kStatusRunning = 1u << 0;
constexpr uint16_t kStatusEnd = 1u << 9;
// Bits 1 to 5, the busy flags of axes 0 to 4 (axis a uses bit a + 1).
constexpr uint16_t kStatusBusyMask = 0x3Eu;
constexpr uint32_t kRegAlarm = 19;
constexpr uint16_t kAlarmStopped = 1u << 0;  // alarm 101
constexpr double kFullPeriod = 25000000.0;
constexpr double kTicksPerUs = CARD_CLOCK_HZ / 1e6;  // 50
// Covers the bits below the spindle flag; with that flag at bit 24 this is 0xFFFFFF, so the flag
// itself can never be taken for an output level.
constexpr uint32_t kOutputLevelMask = OUTPUT_SPINDLE_BIT - 1;

// Halted keeps the record in progress and the FIFO for a later continue; Stopped has dropped both,
// and only a start from Stopped zeroes the run's counters.
enum class Run { Stopped, Running, Halted };
enum Role : int8_t { ROLE_NONE = 0, ROLE_LINEAR, ROLE_ARC_X, ROLE_ARC_Y };

struct Current {
  bool active = false;
  CardSegment rec{};
  bool motion = false;
  double workUs = 0;  // card time at 100 %
  // Counted in the same unscaled time as workUs, so a feed change in mid-record affects only what
  // remains.
  double doneUs = 0;
  int dominant = -1;  // axis on slot 0
  bool rapid = false;
  std::array<Role, SIM_AXES> role{};
  // Positions when the record was taken. Place works from these each time instead of adding
  // increments, so rounding does not build up.
  std::array<int32_t, SIM_AXES> startPos{};
  std::array<int64_t, SIM_AXES> delta{};
  uint16_t busy = 0;
  // Kept unchanged beside the walked state; the difference of the two is the arc's displacement so
  // far.
  ArcStepState arcStart{};
  ArcStepState arc{};
  int32_t direction = 0;
  uint32_t arcN = 0;
  uint32_t arcDone = 0;
};

struct Model {
  SimRecordsConfig config;
  int axisCount = 3;
  Run run = Run::Stopped;
  bool endReached = false;
  bool tookRecord = false;  // a record of this run has been taken
  // Set while a gap in the FIFO is already counted, so that repeated Advance calls over the same
  // gap add only one to dryCount.
  bool dry = false;
  long dryCount = 0;
  uint32_t begun = 0;
  uint64_t executed = 0;
  uint64_t arcSteps = 0;
  uint32_t outputWord = 0;
  uint32_t spindleValue = 0;
  Current cur;
  std::array<CardSegment, SIM_RECORDS_LOG> log{};
  int logHead = 0;
  int logCount = 0;
};

Model gModel;  // touched only inside the sim's critical section

// The cap at SIM_AXES keeps loops over axisCount inside the per-axis arrays; an unlisted board
// code gets the default count.
int AxesOfBoard(uint16_t code) {
  for (const BoardVariantAxes& v : kBoardVariants) {
    if (v.code == code) return std::min(v.axes, SIM_AXES);
  }
  return BOARD_DEFAULT_AXES;
}

bool Independent(SimCardState& s, int axis) { return (Sim_WriteWord(s, axis, kRegCfgB) & kCfgBIndependent) != 0; }

// Progress rate of a feed period word: 0 never written counts as 100 %.
double PeriodScale(uint32_t period) {
  if (period == 0) return 1.0;
  // Needs its own case: the division below would give about 0.006, and a held axis would creep
  // instead of standing.
  if (period == 0xFFFFFFFFu) return 0.0;
  return kFullPeriod / static_cast<double>(period);
}

// Dwells and other records without motion run at full rate even during a feed hold. The dominant
// check matters because -1 as an axis addresses the card-wide registers.
double Scale(SimCardState& s, const Current& c) {
  if (!c.motion) return 1.0;
  double f = PeriodScale(Sim_Written32(s, -1, kRegProgramPeriodLow));
  if (c.rapid && c.dominant >= 0) f *= PeriodScale(Sim_Written32(s, c.dominant, kRegAxisPeriodLow));
  return f;
}

void DecodeMotion(SimCardState& s, Model& m, Current& c) {
  const CardSegment& r = c.rec;
  const bool arc = !CardSeg_IsLine(r);
  // Only lines can be rapid: in an arc the same kind bit carries the direction of travel.
  c.rapid = !arc && (r.kind & CSEG_KIND_FEED) == 0;
  if (arc) {
    c.arcStart.x = CardSeg_ArcX(r);
    c.arcStart.y = CardSeg_ArcY(r);
    c.arcStart.error = r.arcError;
    c.arcStart.quadrant = (r.kind & CSEG_KIND_QUADRANT_MASK) >> CSEG_KIND_QUADRANT_SHIFT;
    c.arcStart.onAxis = (r.control & CSEG_CTRL_ON_AXIS) != 0 ? 1 : 0;
    c.arc = c.arcStart;
    c.direction = (r.kind & CSEG_KIND_FEED) != 0 ? 1 : 0;
    c.arcN = CardSeg_ArcSteps(r);
    c.arcDone = 0;
  }
  for (int a = 0; a < m.axisCount; ++a) {
    const size_t i = static_cast<size_t>(a);
    const int slot = CardSeg_AxisSlot(r, a);
    c.startPos[i] = Sim_Position(s, a);
    if (slot == 0 && c.dominant < 0) c.dominant = a;
    // The record does not drive this axis; its role stays ROLE_NONE and Place passes over it.
    if (slot >= CARD_SLOTS) continue;
    // In an arc, slots 0 and 1 are the two plane axes, moved by the step core; axes on the other
    // slots follow linearly as companions.
    if (arc && slot < 2) {
      c.role[i] = slot == 0 ? ROLE_ARC_X : ROLE_ARC_Y;
      if (c.arcN > 0) c.busy = static_cast<uint16_t>(c.busy | (1u << (a + 1)));
      continue;
    }
    const uint32_t count = arc ? CardSeg_ArcSlotCount(r, slot) : r.counts[static_cast<size_t>(slot)];
    const bool positive = arc ? CardSeg_ArcSlotPositive(r, slot) : CardSeg_LineSlotPositive(r, slot);
    c.role[i] = ROLE_LINEAR;
    // Widened before the sign is applied, since negating the unsigned count would wrap to a large
    // positive number.
    c.delta[i] = positive ? static_cast<int64_t>(count) : -static_cast<int64_t>(count);
    if (count != 0) c.busy = static_cast<uint16_t>(c.busy | (1u << (a + 1)));
  }
  if (r.rate != 0) {
    // Example: total 1000 at rate 5000 gives 1000 * 1e6 / 10000 = 100000 us, a tenth of a second.
    c.workUs = static_cast<double>(r.total) * 1e6 / (2.0 * r.rate);
  } else {
    c.workUs = m.config.periodS * 1e6;
  }
}

void ApplyOutputs(SimCardState& s, Model& m, const CardSegment& r) {
  const uint32_t mask = r.counts[2];
  const uint32_t levels = mask & kOutputLevelMask;
  // The word as it stands: the output strobe (sim_io) may have changed it since.
  const uint32_t word = (static_cast<uint32_t>(Sim_ReadWord(s, -1, kRegOutputsLow + 1)) << 16) |
                        Sim_ReadWord(s, -1, kRegOutputsLow);
  // Only masked outputs change. With word 0101, mask 0011 and new levels 0010 the result is 0110:
  // the bit outside the mask keeps its state.
  m.outputWord = (word & ~levels) | (r.counts[0] & levels);
  Sim_SetRead32(s, -1, kRegOutputsLow, m.outputWord);
  if ((mask & OUTPUT_SPINDLE_BIT) != 0) m.spindleValue = r.counts[1];
}

bool TakeNext(SimCardState& s, Model& m) {
  std::array<uint8_t, MOTION_RECORD_SIZE> bytes{};
  if (!Sim_FifoPop(s, bytes)) return false;
  Current& c = m.cur;
  // A full reset is required because DecodeMotion only adds to busy, sets dominant only while it
  // is negative and leaves the roles of unused axes alone.
  c = Current{};
  c.active = true;
  std::memcpy(&c.rec, bytes.data(), MOTION_RECORD_SIZE);
  m.tookRecord = true;
  const CardSegment& r = c.rec;
  // Counted before the split into motion and other records, so nodes begun by either kind reach
  // the register as soon as the record is taken.
  if (const int32_t n = CardSeg_NodeCount(r); n > 0) {
    m.begun += static_cast<uint32_t>(n);
    Sim_SetRead32(s, -1, kRegBegunLow, m.begun);
  }
  c.motion = CardSeg_IsMotion(r);
  if (c.motion) {
    DecodeMotion(s, m, c);
    return true;
  }
  // One record may carry several of these flags. Without the dwell flag workUs stays 0, and
  // Advance finishes the record without spending time.
  if ((r.control & CSEG_CTRL_END) != 0) m.endReached = true;
  if ((r.control & CSEG_CTRL_OUTPUTS) != 0) ApplyOutputs(s, m, r);
  if ((r.control & CSEG_CTRL_DWELL) != 0) {
    c.workUs = static_cast<double>(r.total) * static_cast<double>(r.period) / kTicksPerUs;
  }
  return true;
}

// The position an axis following the records takes on its way to want: an
// axis that would pass its soft limit outwards stands on the limit (or where
// it stood, when it was beyond it already), the card reports the event and
// halts the interpolation there.
int32_t Limited(SimCardState& s, Model& m, int a, int64_t want) {
  const int64_t pos = Sim_Position(s, a);
  if (want == pos) return static_cast<int32_t>(want);
  const int dir = want > pos ? 1 : -1;
  // Example: at 100 with want 150 and room 30, the 50 pulses exceed the room, so the axis stands
  // at 130. A negative room counts as 0 and leaves it at 100.
  const int64_t room = Sim_LimitRoom(s, a, dir);
  if (dir * (want - pos) <= room) return static_cast<int32_t>(want);
  Sim_LimitEvent(s, a, dir);
  m.run = Run::Halted;
  return static_cast<int32_t>(pos + dir * std::max<int64_t>(room, 0));
}

// Moves the axes to the fraction of the record in progress (1 = its end).
void Place(SimCardState& s, Model& m, double frac) {
  Current& c = m.cur;
  if (!c.motion) return;
  if (c.arcN > 0) {
    // The step core only walks forward, so just the difference to arcDone is walked. With 10
    // steps, fraction 0.37 asks for 3; if 2 are done, one more follows.
    const uint32_t want =
        frac >= 1.0 ? c.arcN : std::min(c.arcN, static_cast<uint32_t>(std::floor(frac * static_cast<double>(c.arcN))));
    if (want > c.arcDone) {
      ArcStep_Walk(c.arc, c.direction, want - c.arcDone);
      m.arcSteps += want - c.arcDone;
      c.arcDone = want;
    }
  }
  for (int a = 0; a < m.axisCount; ++a) {
    const size_t i = static_cast<size_t>(a);
    // Checked on every call, so an axis switched to independent during a record stops following it
    // from then on.
    if (c.role[i] == ROLE_NONE || Independent(s, a)) continue;
    int64_t move = 0;
    if (c.role[i] == ROLE_LINEAR) {
      move = frac >= 1.0 ? c.delta[i] : static_cast<int64_t>(static_cast<double>(c.delta[i]) * frac);
    } else if (c.role[i] == ROLE_ARC_X) {
      move = int64_t{c.arc.x} - c.arcStart.x;
    } else {
      move = int64_t{c.arc.y} - c.arcStart.y;
    }
    // A limit hit here halts the run but not this loop, so the remaining axes still reach the same
    // fraction of the record.
    Sim_SetPosition(s, a, Limited(s, m, a, c.startPos[i] + move));
  }
}

void Finish(SimCardState& s, Model& m) {
  Place(s, m, 1.0);
  if (m.run != Run::Running) return;  // held at a soft limit: the record stays in progress
  // In a full ring this index equals logHead: the newest record replaces the oldest, and logHead
  // then moves on to the next oldest.
  m.log[static_cast<size_t>((m.logHead + m.logCount) % SIM_RECORDS_LOG)] = m.cur.rec;
  if (m.logCount < SIM_RECORDS_LOG) {
    ++m.logCount;
  } else {
    m.logHead = (m.logHead + 1) % SIM_RECORDS_LOG;
  }
  ++m.executed;
  m.cur.active = false;
}

// Busy bits stay up during a halt, because the record is still in progress, and vanish on a stop.
// Bits outside the three masks are preserved.
void PublishStatus(SimCardState& s, const Model& m) {
  uint16_t bits = 0;
  if (m.run == Run::Running) bits |= kStatusRunning;
  if (m.endReached) bits |= kStatusEnd;
  if (m.run != Run::Stopped && m.cur.active && m.cur.motion) bits |= m.cur.busy;
  uint16_t& w = Sim_ReadWord(s, -1, kRegControl);
  w = static_cast<uint16_t>((w & ~(kStatusRunning | kStatusEnd | kStatusBusyMask)) | bits);
}

// One slice can span several records. With 1000 us to spend and 400 us of work left at half rate,
// the record needs 800 us and the next one gets the remaining 200.
void Advance(SimCardState& s, int64_t fromUs, int64_t toUs, void*) {
  Model& m = gModel;
  if (m.run != Run::Running) return;
  double budget = static_cast<double>(toUs - fromUs);
  for (;;) {
    Current& c = m.cur;
    if (!c.active) {
      if (!TakeNext(s, m)) {
        // An empty FIFO is a gap only between the first record and the end record. The rest of the
        // slice is lost, so a record queued later starts in a later slice.
        if (m.tookRecord && !m.endReached && !m.dry) {
          m.dry = true;
          ++m.dryCount;
        }
        break;
      }
      m.dry = false;
    }
    // Tested before the scale, so a record without duration finishes even under a feed hold. It
    // also ensures workUs is above 0 where the fraction is divided below.
    if (c.doneUs >= c.workUs) {
      Finish(s, m);
      if (m.run != Run::Running) break;  // stopped at a soft limit
      continue;
    }
    const double f = Scale(s, c);
    if (!(f > 0)) break;  // held
    const double need = (c.workUs - c.doneUs) / f;
    if (need <= budget) {
      budget -= need;
      Finish(s, m);
      if (m.run != Run::Running) break;
      continue;
    }
    c.doneUs += budget * f;
    Place(s, m, c.doneUs / c.workUs);
    break;
  }
  PublishStatus(s, m);
}

// Positions and the begun-node count stay as they are; the count is zeroed only by the next start.
void StopLocked(SimCardState& s, Model& m) {
  m.run = Run::Stopped;
  m.endReached = false;
  m.cur.active = false;
  m.dry = false;
  std::array<uint8_t, MOTION_RECORD_SIZE> drop{};
  while (Sim_FifoPop(s, drop)) {
  }
}

void AfterWrite(SimCardState& s, int axis, uint32_t reg, uint16_t value, void*) {
  if (axis != -1 || reg != kRegControl) return;
  Model& m = gModel;
  // The card stands stopped while the control word holds bit 2, and says so
  // in its alarm word until a control write without it (the reset).
  uint16_t& alarm = Sim_ReadWord(s, -1, kRegAlarm);
  alarm = static_cast<uint16_t>((value & 4u) != 0 ? alarm | kAlarmStopped : alarm & ~kAlarmStopped);
  // The order decides mixed values: bit 2 is tested before bit 0, so 5 halts. A value with neither
  // bit, such as 2, leaves the run state alone.
  if (value == 0) {
    StopLocked(s, m);
  } else if ((value & 4u) != 0) {
    // A stopped card is not moved to Halted, so its next start still counts as a new run and
    // clears the counters.
    if (m.run == Run::Running) m.run = Run::Halted;
  } else if ((value & 1u) != 0) {
    if (m.run == Run::Stopped) {
      m.begun = 0;
      m.endReached = false;
      m.tookRecord = false;
      m.dry = false;
      Sim_SetRead32(s, -1, kRegBegunLow, 0);
    }
    m.run = Run::Running;
  }
  PublishStatus(s, m);
}

// The axis count is read afresh from the board model here, so a changed board takes effect at a
// reset. Publishing last clears the status bits of the old run.
void ResetModel(SimCardState& s, void*) {
  const SimRecordsConfig config = gModel.config;
  gModel.log = {};
  gModel.logHead = gModel.logCount = 0;
  gModel.run = Run::Stopped;
  gModel.endReached = gModel.tookRecord = gModel.dry = false;
  gModel.dryCount = 0;
  gModel.begun = 0;
  gModel.executed = gModel.arcSteps = 0;
  gModel.outputWord = gModel.spindleValue = 0;
  gModel.cur = Current{};
  gModel.config = config;
  gModel.axisCount = AxesOfBoard(SimCard_Config().boardModel);
  PublishStatus(s, gModel);
}

}  // namespace

int SimRecords_Install(const SimRecordsConfig& config) {
  // The config must be in place before the reset hook runs under the lock;
  // the model is not registered yet, so nothing reads it meanwhile.
  SimCard_Update([&](SimCardState&) { gModel.config = config; });
  SimModel model;
  model.name = "records";
  model.reset = ResetModel;
  model.advance = Advance;
  model.afterWrite = AfterWrite;
  return SimCard_AddModel(model);
}

SimRecordsStats SimRecords_Stats() {
  SimRecordsStats out;
  SimCard_Update([&](SimCardState&) {
    const Model& m = gModel;
    out.running = m.run == Run::Running;
    out.halted = m.run == Run::Halted;
    out.endReached = m.endReached;
    out.begunNodes = m.begun;
    out.executed = m.executed;
    out.dryCount = m.dryCount;
    out.arcSteps = m.arcSteps;
    out.outputWord = m.outputWord;
    out.spindleValue = m.spindleValue;
  });
  return out;
}

// Walks the ring from logHead, which yields the oldest record first even after it has wrapped.
std::vector<CardSegment> SimRecords_Executed() {
  std::vector<CardSegment> out;
  SimCard_Update([&](SimCardState&) {
    const Model& m = gModel;
    out.reserve(static_cast<size_t>(m.logCount));
    for (int i = 0; i < m.logCount; ++i) out.push_back(m.log[static_cast<size_t>((m.logHead + i) % SIM_RECORDS_LOG)]);
  });
  return out;
}
