// SimCard core: registers, strobes, record FIFO, driver requests, request log,
// time and the model hooks (modelling choices in sim_card.h).
#include "platform/sim_card.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/clock.h"
#include "platform/owner_mutex.h"

namespace {

// Fixed-size circular queue whose live entries are the count items starting at head, wrapping at
// N. PushOver suits logs, where the newest entries matter and dropped tells how many old ones were
// lost; Push suits input queues, where a full queue refuses the new item and leaves dropped alone.
template <class T, int N>
struct Ring {
  std::array<T, N> items{};
  int head = 0;  // oldest
  int count = 0;
  long dropped = 0;
  // Old items stay in the array but can't be reached once count is 0, so nothing else has to be
  // wiped.
  void Clear() { head = count = 0, dropped = 0; }
  // Overwrites the oldest entry when full.
  void PushOver(const T& v) {
    if (count == N) {
      // When full, the oldest slot is also the next free one. With N = 4 and head = 1, the new
      // item lands in slot 1 and head moves to 2, which makes slot 1 the last in reading order.
      items[static_cast<size_t>(head)] = v;
      head = (head + 1) % N;
      ++dropped;
      return;
    }
    items[static_cast<size_t>((head + count) % N)] = v;
    ++count;
  }
  bool Push(const T& v) {
    if (count == N) return false;
    items[static_cast<size_t>((head + count) % N)] = v;
    ++count;
    return true;
  }
  bool Pop(T& out) {
    if (count == 0) return false;
    out = items[static_cast<size_t>(head)];
    head = (head + 1) % N;
    --count;
    return true;
  }
  // Unrolls the wrap, so the result runs from oldest to newest whatever head is.
  std::vector<T> Copy() const {
    std::vector<T> v;
    v.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) v.push_back(items[static_cast<size_t>((head + i) % N)]);
    return v;
  }
};

constexpr uint32_t kRegCfgB = 3;         // write, per axis: bit 15 soft limits on
constexpr uint16_t kCfgBSoftLimits = 1u << 15;
constexpr uint32_t kRegLimitPlus = 4;    // write 4/5, per axis
constexpr uint32_t kRegLimitMinus = 6;   // write 6/7, per axis
constexpr uint32_t kRegStatusA = 12;     // read, per axis
constexpr uint32_t kRegStatusD = 21;     // read, per axis
// Event bits that Sim_LimitEvent sets and that stay set until a select write with SIM_STROBE_CLEAR
// removes them; the other bits of both status words are left as they are.
constexpr uint16_t kLimitEventsA = SIM_STATUS_A_SOFT_PLUS | SIM_STATUS_A_SOFT_MINUS;
constexpr uint16_t kLimitEventsD = SIM_STATUS_D_LIMIT_PLUS | SIM_STATUS_D_LIMIT_MINUS;

std::mutex gSimMutex;
SimCardConfig gConfig;
SimCardState gState;
int gDevFd = -1;
int gPeerFd = -1;
int gFailNextOpen = 0;
int gOpenCount = 0;
// Origins of the two time bases. ElapsedNowUs uses the one that gConfig.time picks, and
// SimCard_ContinueAt shifts that one to jump ahead.
int64_t gRealStartUs = 0;
int64_t gVirtualStartUs = 0;
Ring<SimIoctlEntry, SIM_LOG_CAPACITY> gLog;
// Per-axis accesses logged while the calling thread did not hold OWNER_MUTEX_MOTION; reset
// together with the log.
long gUnlockedAxis = 0;
// -1 until the first switch request after a reset, then 1 for on and 0 for off.
int gSwitchState = -1;
int gEncoderAccum = 0;
Ring<uint32_t, SIM_ENCODER_QUEUE_CAPACITY> gEncoderWords;
uint32_t gLeds = 0;  // bit i-1 = LED i
Ring<SimLedChange, SIM_LED_LOG_CAPACITY> gLedLog;
uint32_t gSpindleAnalog = 0;
Ring<uint32_t, SIM_KEY_QUEUE_CAPACITY> gKeys;
std::array<SimModel, SIM_MODEL_CAPACITY> gModels{};
int gModelCount = 0;
// Dummy word that Sim_WriteWord and Sim_ReadWord hand out for an invalid register or axis, so they
// can always return a reference. Its content means nothing.
uint16_t gScratch = 0;
bool gConfigured = false;  // a sim nobody reset starts with the default configuration
std::atomic<SimInputPump> gInputPump{nullptr};

// Call this before taking SimLock: the pump may then use SimCard_ functions that lock. The pump
// itself must not call SimCard_AdvanceToNow or SimCard_PortIoctl without a guard, as both would
// enter it again.
void PumpInput() {
  if (SimInputPump pump = gInputPump.load(std::memory_order_acquire)) pump();
}

void ResetLocked(const SimCardConfig& config);

// The sim's critical section. SIGIO stays blocked in this thread while it
// holds the lock, as a real ioctl cannot be interrupted half-way; a SIGIO
// handler running on another thread then waits for the lock like any caller.
class SimLock {
 public:
  SimLock() {
    sigset_t io;
    sigemptyset(&io);
    sigaddset(&io, SIGIO);
    // SIGIO is blocked before the lock is taken. In the other order, a handler could interrupt
    // this thread while it holds the mutex and then wait for it forever.
    pthread_sigmask(SIG_BLOCK, &io, &old_);
    gSimMutex.lock();
    // The first use of the sim configures it under the lock just taken, so ResetLocked must never
    // create a SimLock itself: the mutex is not recursive.
    if (!gConfigured) ResetLocked(SimCardConfig{});
  }
  ~SimLock() {
    // Unlock first, then restore the mask. A SIGIO that was held back runs its handler as soon as
    // the mask is restored, and that handler may need this mutex.
    gSimMutex.unlock();
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  SimLock(const SimLock&) = delete;
  SimLock& operator=(const SimLock&) = delete;

 private:
  sigset_t old_;
};

int64_t RealMonoUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Sim time since the reset. In real mode the wall time is stretched by realScale: 2 s of real time
// at a scale of 10 gives 20 s of sim time. Otherwise it follows Clock_MonoUs unscaled.
int64_t ElapsedNowUs() {
  if (gConfig.time == SimTime::Real) {
    return static_cast<int64_t>(static_cast<double>(RealMonoUs() - gRealStartUs) * gConfig.realScale);
  }
  return Clock_MonoUs() - gVirtualStartUs;
}

// Brings the sim up to the present: each model's advance hook gets the span from the last update
// to now, in the order the models were added. Time never runs backwards here; if the clock shows
// no progress, the hooks are skipped and only the tick register is written again.
void AdvanceLocked() {
  const int64_t now = ElapsedNowUs();
  if (now > gState.nowUs) {
    const int64_t from = gState.nowUs;
    // Stored before the hooks run, so a hook that reads nowUs sees the end of the span; the start
    // is passed separately as from.
    gState.nowUs = now;
    for (int i = 0; i < gModelCount; ++i) {
      const SimModel& m = gModels[static_cast<size_t>(i)];
      if (m.advance) m.advance(gState, from, now, m.ctx);
    }
  }
  Sim_SetRead32(gState, -1, SIM_REG_TICK_LOW, static_cast<uint32_t>(gState.nowUs / SIM_TICK_US));
}

// Only the descriptors go away. Registers, queued records, models and logs survive a close and are
// still there at the next open. Setting both to -1 makes a second call harmless.
void CloseLocked() {
  if (gDevFd >= 0) ::close(gDevFd);
  if (gPeerFd >= 0) ::close(gPeerFd);
  gDevFd = gPeerFd = -1;
}

// Stamps the entry with the last advanced time and the axis selected at this moment, so a select
// write must be stored before it is logged to show the new axis.
void Log(uint32_t request, uint32_t reg, uint32_t value, bool perAxis, bool ignored) {
  const bool held = (OwnerMutex_HeldMask() & OWNER_MUTEX_MOTION) != 0;
  SimIoctlEntry e{gState.nowUs, request, reg, value, static_cast<int8_t>(Sim_SelectedAxis(gState)),
                  perAxis, held, ignored};
  gLog.PushOver(e);
  // An axis access takes two steps, select and then read or write, and the select register is
  // shared by all threads. Without the motion mutex another thread could change the axis in
  // between, so such accesses are counted.
  if (perAxis && !held) ++gUnlockedAxis;
}

// Stores the low 16 bits in the per-axis or the card-wide space, logs the write with its full
// value, then lets the models react. A write to a register out of range, or to a per-axis one
// while no existing axis is selected, is logged as ignored and reaches no model.
void WriteRegLocked(uint32_t reg, uint32_t value) {
  if (reg >= SIM_REG_COUNT) {
    Log(MOTION_REQ_WRITE_REG, reg, value, false, true);
    return;
  }
  const uint16_t v = static_cast<uint16_t>(value & 0xFFFFu);
  const int sel = Sim_SelectedAxis(gState);
  if (Sim_IsAxisWriteReg(reg)) {
    if (sel >= SIM_AXES) {
      Log(MOTION_REQ_WRITE_REG, reg, value, true, true);
      return;
    }
    gState.axisWrite[static_cast<size_t>(sel)][reg] = v;
    Log(MOTION_REQ_WRITE_REG, reg, value, true, false);
    for (int i = 0; i < gModelCount; ++i) {
      const SimModel& m = gModels[static_cast<size_t>(i)];
      if (m.afterWrite) m.afterWrite(gState, sel, reg, v, m.ctx);
    }
    return;
  }
  // Stored before the strobes are looked at, so a strobe acts on the axis named in the same word.
  gState.write[reg] = v;
  bool ignored = false;
  if (reg == SIM_REG_SELECT) {
    const int now = Sim_SelectedAxis(gState);
    // The preset is sampled when the strobe arrives, so both of its halves must be written before
    // the select word.
    const uint32_t preset = Sim_Written32(gState, -1, SIM_REG_PRESET_LOW);
    if (v & SIM_STROBE_POSITION) {
      if (now < SIM_AXES) {
        Sim_SetPosition(gState, now, static_cast<int32_t>(preset));
      } else {
        // Only the position strobe is ignored here; the select word stays stored, the other
        // strobes still act and the models are still called.
        ignored = true;
      }
    }
    if (v & SIM_STROBE_HANDWHEEL) Sim_SetRead32(gState, -1, 8, preset);
    if (v & SIM_STROBE_CLEAR) {
      ++gState.clearStrobes;
      // The clear strobe works on every axis, not just the selected one.
      for (int a = 0; a < SIM_AXES; ++a) {
        Sim_ReadWord(gState, a, kRegStatusA) &= static_cast<uint16_t>(~kLimitEventsA);
        Sim_ReadWord(gState, a, kRegStatusD) &= static_cast<uint16_t>(~kLimitEventsD);
      }
    }
  }
  Log(MOTION_REQ_WRITE_REG, reg, value, reg == SIM_REG_SELECT, ignored);
  for (int i = 0; i < gModelCount; ++i) {
    const SimModel& m = gModels[static_cast<size_t>(i)];
    if (m.afterWrite) m.afterWrite(gState, -1, reg, v, m.ctx);
  }
}

uint32_t ReadRegLocked(uint32_t reg) {
  if (reg >= SIM_REG_COUNT) {
    Log(MOTION_REQ_READ_REG, reg, 0, false, true);
    return 0;
  }
  const bool perAxis = Sim_IsAxisReadReg(reg);
  const int sel = Sim_SelectedAxis(gState);
  if (perAxis && sel >= SIM_AXES) {
    Log(MOTION_REQ_READ_REG, reg, 0, true, true);
    return 0;
  }
  // Copied out before the hooks run: a hook that only edits gState changes later reads, not this
  // one.
  uint16_t v = perAxis ? gState.axisRead[static_cast<size_t>(sel)][reg] : gState.read[reg];
  for (int i = 0; i < gModelCount; ++i) {
    const SimModel& m = gModels[static_cast<size_t>(i)];
    if (m.beforeRead) m.beforeRead(gState, perAxis ? sel : -1, reg, v, m.ctx);
  }
  Log(MOTION_REQ_READ_REG, reg, v, perAxis, false);
  return v;
}

// Copies exactly MOTION_RECORD_SIZE bytes, so the caller's buffer must be at least that long. When
// the FIFO is full the new record is dropped, the queued ones stay and fifoOverflow is raised. The
// log entry carries the fill level in its reg field.
void PushRecordLocked(const void* record) {
  if (gState.fifoCount >= SIM_FIFO_CAPACITY) {
    gState.fifoOverflow = true;
    Log(MOTION_REQ_PUSH_RECORD, static_cast<uint32_t>(gState.fifoCount), 0, false, true);
    return;
  }
  // First free slot behind the queued records. With a capacity of 8, head 6 and 3 queued records,
  // slots 6, 7 and 0 are taken and the new one goes to 1.
  const int slot = (gState.fifoHead + gState.fifoCount) % SIM_FIFO_CAPACITY;
  std::memcpy(gState.fifo[static_cast<size_t>(slot)].data(), record, MOTION_RECORD_SIZE);
  ++gState.fifoCount;
  ++gState.recordsReceived;
  if (gState.fifoCount > gState.fifoHighWater) gState.fifoHighWater = gState.fifoCount;
  gState.read[SIM_REG_FIFO_LEVEL] = static_cast<uint16_t>(gState.fifoCount);
  Log(MOTION_REQ_PUSH_RECORD, static_cast<uint32_t>(gState.fifoCount), 0, false, false);
}

int Fail(int err) {
  errno = err;
  return -1;
}

}  // namespace

// ---- helpers for models -------------------------------------------------------

bool Sim_IsAxisWriteReg(uint32_t reg) {
  return (reg >= 2 && reg <= 9) || (reg >= 12 && reg <= 21) || reg == 23 || (reg >= 64 && reg <= 71 && reg != 67) ||
         (reg >= 82 && reg <= 85);
}

bool Sim_IsAxisReadReg(uint32_t reg) {
  return reg == 2 || reg == 3 || reg == 12 || reg == 13 || reg == 14 || reg == 21;
}

int Sim_SelectedAxis(const SimCardState& s) { return s.write[SIM_REG_SELECT] & SIM_SELECT_MASK; }

// The axis matters only for per-axis registers; callers pass -1 for card-wide ones.
uint16_t& Sim_WriteWord(SimCardState& s, int axis, uint32_t reg) {
  if (reg >= SIM_REG_COUNT) return gScratch;
  if (!Sim_IsAxisWriteReg(reg)) return s.write[reg];
  if (axis < 0 || axis >= SIM_AXES) return gScratch;
  return s.axisWrite[static_cast<size_t>(axis)][reg];
}

uint16_t& Sim_ReadWord(SimCardState& s, int axis, uint32_t reg) {
  if (reg >= SIM_REG_COUNT) return gScratch;
  if (!Sim_IsAxisReadReg(reg)) return s.read[reg];
  if (axis < 0 || axis >= SIM_AXES) return gScratch;
  return s.axisRead[static_cast<size_t>(axis)][reg];
}

// Each half is looked up on its own, so both registers should belong to the same space.
uint32_t Sim_Written32(SimCardState& s, int axis, uint32_t lowReg) {
  const uint32_t lo = Sim_WriteWord(s, axis, lowReg);
  const uint32_t hi = Sim_WriteWord(s, axis, lowReg + 1);
  return (hi << 16) | lo;
}

void Sim_SetRead32(SimCardState& s, int axis, uint32_t lowReg, uint32_t value) {
  Sim_ReadWord(s, axis, lowReg) = static_cast<uint16_t>(value & 0xFFFFu);
  Sim_ReadWord(s, axis, lowReg + 1) = static_cast<uint16_t>(value >> 16);
}

// The two words form a two's complement number: high 0xFFFF and low 0xFF38 give -200.
int32_t Sim_Position(SimCardState& s, int axis) {
  const uint32_t lo = Sim_ReadWord(s, axis, 2);
  const uint32_t hi = Sim_ReadWord(s, axis, 3);
  return static_cast<int32_t>((hi << 16) | lo);
}

void Sim_SetPosition(SimCardState& s, int axis, int32_t pulses) {
  Sim_SetRead32(s, axis, 2, static_cast<uint32_t>(pulses));
}

// Pulses left before the soft limit in direction dir; a dir of 0 counts as minus. With a plus
// limit of 1000, position 900 gives 100 and position 1050 gives -50, so a negative result means
// the axis is already past it. INT64_MAX means the limits are off. The 64-bit subtraction keeps
// limits far apart from overflowing.
int64_t Sim_LimitRoom(SimCardState& s, int axis, int dir) {
  if (!(Sim_WriteWord(s, axis, kRegCfgB) & kCfgBSoftLimits)) return INT64_MAX;
  const int64_t pos = Sim_Position(s, axis);
  if (dir > 0) return static_cast<int32_t>(Sim_Written32(s, axis, kRegLimitPlus)) - pos;
  return pos - static_cast<int32_t>(Sim_Written32(s, axis, kRegLimitMinus));
}

void Sim_LimitEvent(SimCardState& s, int axis, int dir) {
  Sim_ReadWord(s, axis, kRegStatusA) |= dir > 0 ? SIM_STATUS_A_SOFT_PLUS : SIM_STATUS_A_SOFT_MINUS;
  Sim_ReadWord(s, axis, kRegStatusD) |= dir > 0 ? SIM_STATUS_D_LIMIT_PLUS : SIM_STATUS_D_LIMIT_MINUS;
}

bool Sim_FifoPop(SimCardState& s, std::array<uint8_t, MOTION_RECORD_SIZE>& out) {
  if (s.fifoCount == 0) return false;
  out = s.fifo[static_cast<size_t>(s.fifoHead)];
  s.fifoHead = (s.fifoHead + 1) % SIM_FIFO_CAPACITY;
  --s.fifoCount;
  // The level register must follow each push and pop, as the controller reads the fill level from
  // it.
  s.read[SIM_REG_FIFO_LEVEL] = static_cast<uint16_t>(s.fifoCount);
  return true;
}

// ---- control ------------------------------------------------------------------

namespace {

// Needs the lock held. Drops the models without calling them, so they have to be added again after
// each reset; the input pump stays installed.
void ResetLocked(const SimCardConfig& config) {
  gConfigured = true;
  CloseLocked();
  gConfig = config;
  gState = SimCardState{};
  gState.read[240] = config.boardId;
  gState.read[241] = config.firmware;
  gState.read[242] = config.boardWord2;
  gState.read[243] = config.boardModel;
  gState.read[245] = config.panelType;
  gFailNextOpen = 0;
  gOpenCount = 0;
  // Both origins are set, so sim time restarts near zero in either mode.
  gRealStartUs = RealMonoUs();
  gVirtualStartUs = Clock_MonoUs();
  gLog.Clear();
  gUnlockedAxis = 0;
  gSwitchState = -1;
  gEncoderAccum = 0;
  gEncoderWords.Clear();
  gLeds = 0;
  gLedLog.Clear();
  gSpindleAnalog = 0;
  gKeys.Clear();
  gModels = {};
  gModelCount = 0;
}

}  // namespace

namespace {
// The counter texts have a mutex of their own and are cleared by SimCard_Reset, not by
// ResetLocked, so the automatic first configuration in SimLock leaves them alone.
std::mutex gCountersMutex;
std::string gCountersFault;
std::string gCountersName;
}  // namespace

void SimCard_SetCountersFault(const std::string& why) {
  std::lock_guard lock(gCountersMutex);
  gCountersFault = why;
}

std::string SimCard_CountersFault() {
  std::lock_guard lock(gCountersMutex);
  return gCountersFault;
}

void SimCard_SetCountersName(const std::string& name) {
  std::lock_guard lock(gCountersMutex);
  gCountersName = name;
}

std::string SimCard_CountersName() {
  std::lock_guard lock(gCountersMutex);
  return gCountersName;
}

void SimCard_Reset(const SimCardConfig& config) {
  SimCard_SetCountersFault("");
  SimCard_SetCountersName("");
  SimLock lock;
  ResetLocked(config);
}

const SimCardConfig& SimCard_Config() { return gConfig; }

void SimCard_FailNextOpen(int err) {
  SimLock lock;
  // 0 means that no failure is armed, so a caller's 0 is turned into ENOENT to make the next open
  // fail all the same.
  gFailNextOpen = err != 0 ? err : ENOENT;
}

bool SimCard_IsOpen() {
  SimLock lock;
  return gDevFd >= 0;
}

int SimCard_OpenCount() {
  SimLock lock;
  return gOpenCount;
}

void SimCard_InjectPowerFail(uint16_t state) {
  int dev = -1;
  int peer = -1;
  {
    SimLock lock;
    ++gState.powerFails;
    AdvanceLocked();
    // Set after the models have caught up, so their hooks for the past span can't overwrite it,
    // and before the byte is sent, so a SIGIO handler finds the state in place.
    gState.read[SIM_REG_POWER_FAIL] = state;
    dev = gDevFd;
    peer = gPeerFd;
  }
  // With the card closed the state is still recorded, but there is nobody to signal.
  if (peer < 0) return;
  // Keep the socket from filling up over many injections: every byte that
  // arrives raises SIGIO whether or not older ones were read.
  char drain[64];
  while (::recv(dev, drain, sizeof drain, MSG_DONTWAIT) > 0) {
  }
  const char byte = 1;
  (void)::send(peer, &byte, 1, MSG_DONTWAIT | MSG_NOSIGNAL);
}

void SimCard_SetInputPump(SimInputPump pump) { gInputPump.store(pump, std::memory_order_release); }

void SimCard_AdvanceToNow() {
  PumpInput();
  SimLock lock;
  AdvanceLocked();
}

// Jumps sim time forward by moving the origin back; a target at or before the current time is
// ignored. At a scale of 2, an elapsed time of 10 s puts the real origin 5 s in the past. The
// models then get the whole jump as one span.
void SimCard_ContinueAt(int64_t elapsedUs) {
  SimLock lock;
  if (elapsedUs <= gState.nowUs) return;
  if (gConfig.time == SimTime::Real) {
    gRealStartUs = RealMonoUs() - static_cast<int64_t>(static_cast<double>(elapsedUs) / gConfig.realScale);
  } else {
    gVirtualStartUs = Clock_MonoUs() - elapsedUs;
  }
  AdvanceLocked();
}

int64_t SimCard_ElapsedUs() {
  SimLock lock;
  AdvanceLocked();
  return gState.nowUs;
}

uint16_t SimCard_WrittenReg(int axis, uint32_t reg) {
  SimLock lock;
  return Sim_WriteWord(gState, axis, reg);
}

uint16_t SimCard_ReadSpaceReg(int axis, uint32_t reg) {
  SimLock lock;
  AdvanceLocked();
  return Sim_ReadWord(gState, axis, reg);
}

void SimCard_SetReadReg(int axis, uint32_t reg, uint16_t value) {
  SimLock lock;
  // Advancing first keeps the hooks for the time already passed from overwriting the value; a
  // later advance or write may still change it.
  AdvanceLocked();
  Sim_ReadWord(gState, axis, reg) = value;
}

int SimCard_SelectedAxis() {
  SimLock lock;
  return Sim_SelectedAxis(gState);
}

long SimCard_ClearStrobes() {
  SimLock lock;
  return gState.clearStrobes;
}

std::vector<SimIoctlEntry> SimCard_Log() {
  SimLock lock;
  return gLog.Copy();
}

void SimCard_ClearLog() {
  SimLock lock;
  gLog.Clear();
  gUnlockedAxis = 0;
}

long SimCard_LogDropped() {
  SimLock lock;
  return gLog.dropped;
}

long SimCard_UnlockedAxisAccesses() {
  SimLock lock;
  return gUnlockedAxis;
}

int SimCard_SwitchState() {
  SimLock lock;
  return gSwitchState;
}

void SimCard_AddEncoderDelta(int delta) {
  SimLock lock;
  // Added as unsigned so that a large sum wraps instead of being a signed overflow.
  gEncoderAccum = static_cast<int>(static_cast<uint32_t>(gEncoderAccum) + static_cast<uint32_t>(delta));
}

void SimCard_QueueEncoderWord(uint32_t word) {
  SimLock lock;
  gEncoderWords.Push(word);
}

bool SimCard_Led(int index) {
  SimLock lock;
  if (index < 1 || index > SIM_LED_COUNT) return false;
  return (gLeds >> (index - 1)) & 1u;
}

std::vector<SimLedChange> SimCard_LedLog() {
  SimLock lock;
  return gLedLog.Copy();
}

uint32_t SimCard_SpindleAnalog() {
  SimLock lock;
  return gSpindleAnalog;
}

bool SimCard_PushDriverKey(uint32_t word) {
  SimLock lock;
  return gKeys.Push(word);
}

int SimCard_FifoCount() {
  SimLock lock;
  // Models may take records as time passes, so the count is brought up to date first.
  AdvanceLocked();
  return gState.fifoCount;
}

int SimCard_FifoHighWater() {
  SimLock lock;
  return gState.fifoHighWater;
}

bool SimCard_FifoOverflow() {
  SimLock lock;
  return gState.fifoOverflow;
}

uint64_t SimCard_RecordsReceived() {
  SimLock lock;
  return gState.recordsReceived;
}

// Index 0 is the record that Sim_FifoPop would take next; nothing is removed.
bool SimCard_FifoPeek(int i, std::array<uint8_t, MOTION_RECORD_SIZE>& out) {
  SimLock lock;
  AdvanceLocked();
  if (i < 0 || i >= gState.fifoCount) return false;
  out = gState.fifo[static_cast<size_t>((gState.fifoHead + i) % SIM_FIFO_CAPACITY)];
  return true;
}

int SimCard_AddModel(const SimModel& model) {
  SimLock lock;
  if (gModelCount >= SIM_MODEL_CAPACITY) return -1;
  // Time is settled before the model joins, so its first advance span starts at the moment it was
  // added and not at the reset.
  AdvanceLocked();
  gModels[static_cast<size_t>(gModelCount++)] = model;
  if (model.reset) model.reset(gState, model.ctx);
  return 0;
}

// fn runs with the lock held: it may use the Sim_ helpers on the state it gets, but a SimCard_
// function that takes SimLock would deadlock. The same goes for the model hooks.
void SimCard_Update(const std::function<void(SimCardState&)>& fn) {
  SimLock lock;
  AdvanceLocked();
  if (fn) fn(gState);
}

// ---- port entry points --------------------------------------------------------

int SimCard_PortOpen(int flags) {
  SimLock lock;
  // An armed failure is used up by one open and comes before the busy check.
  if (gFailNextOpen != 0) {
    const int err = gFailNextOpen;
    gFailNextOpen = 0;
    return Fail(err);
  }
  if (gDevFd >= 0) return Fail(EBUSY);
  int sv[2];
  // The caller gets one end of the socket pair as its device descriptor. The sim keeps the other,
  // so that a byte sent from there can raise SIGIO on the caller's end.
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return -1;
  if (flags & O_NONBLOCK) ::fcntl(sv[0], F_SETFL, ::fcntl(sv[0], F_GETFL) | O_NONBLOCK);
  ::fcntl(sv[1], F_SETFL, ::fcntl(sv[1], F_GETFL) | O_NONBLOCK);
  gDevFd = sv[0];
  gPeerFd = sv[1];
  ++gOpenCount;
  AdvanceLocked();
  return gDevFd;
}

int SimCard_PortClose(int fd) {
  SimLock lock;
  if (fd < 0 || fd != gDevFd) return Fail(EBADF);
  CloseLocked();
  return 0;
}

// Any thread, also a SIGIO handler; never blocks beyond the sim's lock; no
// allocation.
int SimCard_PortIoctl(int fd, unsigned long request, void* arg, unsigned long value) {
  PumpInput();
  SimLock lock;
  const uint32_t req32 = static_cast<uint32_t>(request);
  if (fd < 0 || fd != gDevFd) {
    Log(req32, 0, 0, false, true);
    return Fail(EBADF);
  }
  // Done before the request is handled, so it sees the registers and the FIFO as they are at this
  // moment.
  AdvanceLocked();
  const bool needsArg = request == MOTION_REQ_WRITE_REG || request == MOTION_REQ_READ_REG ||
                        request == MOTION_REQ_PUSH_RECORD || request == MOTION_REQ_ENCODER_DELTA ||
                        request == MOTION_REQ_LED || request == MOTION_REQ_DRIVER_KEY;
  if (needsArg && arg == nullptr) {
    Log(req32, 0, 0, false, true);
    return Fail(EFAULT);
  }
  switch (request) {
    case MOTION_REQ_WRITE_REG: {
      const auto* r = static_cast<const CardRegRecord*>(arg);
      // An ignored write still returns 0, as does a read of a bad register, which yields the value
      // 0; only the log shows the difference.
      WriteRegLocked(r->reg, r->value);
      return 0;
    }
    case MOTION_REQ_READ_REG: {
      auto* r = static_cast<CardRegRecord*>(arg);
      r->value = ReadRegLocked(r->reg);
      return 0;
    }
    case MOTION_REQ_PUSH_RECORD:
      PushRecordLocked(arg);
      return 0;
    case MOTION_REQ_SWITCH_ON:
    case MOTION_REQ_SWITCH_OFF:
      gSwitchState = request == MOTION_REQ_SWITCH_ON ? 1 : 0;
      Log(req32, 0, static_cast<uint32_t>(gSwitchState), false, false);
      return 0;
    case MOTION_REQ_ENCODER_DELTA: {
      uint32_t word = 0;
      // Queued words go first and are returned unchanged, while the accumulated delta waits for a
      // read that finds the queue empty. That read gets its low 16 bits, so -3 arrives as 0xFFFD,
      // and starts again from 0.
      if (!gEncoderWords.Pop(word)) {
        word = static_cast<uint16_t>(gEncoderAccum);
        gEncoderAccum = 0;
      }
      *static_cast<uint32_t*>(arg) = word;
      Log(req32, 0, word, false, false);
      return 0;
    }
    case MOTION_REQ_LED: {
      const auto* r = static_cast<const CardRegRecord*>(arg);
      const bool valid = r->reg >= 1 && r->reg <= SIM_LED_COUNT;
      if (valid) {
        // LED numbers start at 1: LED 3 is bit 2, mask 4. Each valid request enters the LED log,
        // even when it changes nothing.
        const uint32_t bit = 1u << (r->reg - 1);
        gLeds = r->value != 0 ? (gLeds | bit) : (gLeds & ~bit);
        gLedLog.PushOver(SimLedChange{gState.nowUs, static_cast<int>(r->reg), r->value != 0 ? 1 : 0});
      }
      Log(req32, r->reg, r->value, false, !valid);
      return 0;
    }
    case MOTION_REQ_SPINDLE_ANALOG:
      gSpindleAnalog = static_cast<uint32_t>(value);
      Log(req32, 0, gSpindleAnalog, false, false);
      return 0;
    case MOTION_REQ_DRIVER_KEY: {
      uint32_t word = 0;
      // An empty queue leaves word at 0, which is how the caller learns that no key is waiting.
      gKeys.Pop(word);
      *static_cast<uint32_t*>(arg) = word;
      Log(req32, 0, word, false, false);
      return 0;
    }
    default:
      Log(req32, 0, static_cast<uint32_t>(value), false, true);
      return Fail(EINVAL);
  }
}
