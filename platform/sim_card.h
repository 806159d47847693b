// SimCard: the in-process stand-in for the motion card and its driver behind
// "/dev/motion", used by the host build and by every test that drives the
// card. The machine core reaches it only through platform/motion_port.h.
//
// What the core models (everything else is added as models, see below):
// - Open returns one end of a socketpair, so F_SETOWN and O_ASYNC on the
//   descriptor are real; O_NONBLOCK is applied to it. One device: a second
//   open while it is open fails with EBUSY. SimCard_FailNextOpen makes the
//   next open fail once. Only the target path "/dev/motion" opens (ENOENT).
// - SimCard_InjectPowerFail(state) sets read register 244 and writes one byte
//   to the peer end: the kernel sends the owner a genuine SIGIO. SIGIO is
//   blocked in the calling thread while it is inside the sim (a real ioctl is
//   atomic to a signal), so a handler that issues requests cannot deadlock on
//   the sim's lock.
// - Requests 0x4620-0x4628 with the driver's argument conventions (0x4627 by
//   value). Any other request fails with EINVAL; a null argument where one is
//   needed fails with EFAULT; a descriptor that is not the open device fails
//   with EBADF. Every request is logged.
// - Registers are 16 bits: a write keeps the low 16 bits; the log keeps the
//   value as passed. Write and read spaces are separate; a read register that
//   nothing has set reads 0.
// - Per-axis banks follow register 1 bits 0-2: writes of 2-9, 12-21, 23,
//   64-66, 68-71, 82-85 and reads of 2, 3, 12, 13, 14, 21. Other registers
//   (67 among them) are global. A per-axis access while the selection is
//   5..7 and any register number >= 256 are ignored (a read gives 0) and
//   logged as ignored.
// - Strobes act on every write of register 1 with the bit set (not on edges):
//   bit 3 loads write registers 10/11 into the selected axis's position
//   counter (read 2/3); bit 5 loads them into the handwheel counter (read
//   8/9); bit 6 (clear) is counted and clears the soft-limit events of every
//   axis (Sim_LimitEvent); its other effects on the status words belong to
//   the models.
// - Board words 240-243 and 245 come from the configuration.
// - Record FIFO: 0x4622 appends 44 opaque bytes; read register 15 is the
//   number of records not yet begun; capacity 512; a push into a full FIFO is
//   dropped and sets the overflow flag; the high-water mark is kept.
// - Driver requests: switch state (0x4623/0x4624); encoder words (0x4625):
//   scripted raw words first, else the added deltas as a 16-bit word, cleared
//   by the read; 32 LEDs with a change log (other indexes ignored); the
//   spindle analogue value; a queue of driver key words (0 when empty).
// - Time: elapsed time since the reset, either virtual (Clock_MonoUs, which
//   tests replace with the virtual clock) or real (CLOCK_MONOTONIC times a
//   scale, e.g. below 1 under sanitizers). The sim advances lazily at each
//   request: the registered models run in registration order over the time
//   that passed, then read registers 101/102 := elapsed time / 100 us. Time
//   never runs backwards (a clock reset after the sim's reset is ignored).
// - Nothing in a request allocates: the log and the LED log are fixed rings,
//   so requests may come from a signal handler.
// - Not modelled here: record execution, status and alarm words, outputs,
//   spindle rotation, distance moves, handwheel wheel, key matrix; these are
//   models. Configuration bits and registers without a defined card-side
//   meaning (54, 55, 81, 96/97, 110/111, 128, 134, 208-210, ...) are only
//   stored and logged. Supply-failure timing and real-time jitter are not
//   reproduced.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/motion_port.h"

inline constexpr int SIM_REG_COUNT = 256;
inline constexpr int SIM_AXES = 5;
inline constexpr int SIM_SELECT_MASK = 7;  // register 1 bits 0-2
inline constexpr int SIM_FIFO_CAPACITY = 512;
inline constexpr int SIM_LED_COUNT = 32;
inline constexpr int SIM_LOG_CAPACITY = 1 << 17;
inline constexpr int SIM_LED_LOG_CAPACITY = 4096;
inline constexpr int SIM_KEY_QUEUE_CAPACITY = 256;
inline constexpr int SIM_ENCODER_QUEUE_CAPACITY = 256;
inline constexpr int SIM_MODEL_CAPACITY = 8;

inline constexpr uint32_t SIM_REG_SELECT = 1;
inline constexpr uint32_t SIM_REG_PRESET_LOW = 10;
inline constexpr uint32_t SIM_REG_FIFO_LEVEL = 15;
inline constexpr uint32_t SIM_REG_TICK_LOW = 101;
inline constexpr uint32_t SIM_REG_POWER_FAIL = 244;
inline constexpr uint16_t SIM_STROBE_POSITION = 1u << 3;
inline constexpr uint16_t SIM_STROBE_HANDWHEEL = 1u << 5;
inline constexpr uint16_t SIM_STROBE_CLEAR = 1u << 6;
inline constexpr int64_t SIM_TICK_US = 100;  // registers 101/102 count 100 us

enum class SimTime { Virtual, Real };

struct SimCardConfig {
  uint16_t boardId = 0x0C4D;           // register 240
  uint16_t firmware = 0x2018;          // register 241 (0x2018, 0x2019, 0x201A)
  uint16_t boardWord2 = 0;             // register 242
  uint16_t boardModel = BoardVariantA;  // register 243
  uint16_t panelType = 0;              // register 245
  SimTime time = SimTime::Virtual;
  double realScale = 1.0;  // simulated microseconds per real microsecond
};

// ---- control (tests, host start-up) -----------------------------------------

// Closes the device, clears every register, queue and log, removes the models
// and starts the elapsed time at 0. Call after resetting a virtual clock. A
// sim that was never reset starts with the default configuration at its
// first use (virtual time then follows whichever clock module is linked).
void SimCard_Reset(const SimCardConfig& config = {});
const SimCardConfig& SimCard_Config();

void SimCard_FailNextOpen(int err);  // the next open fails once with err
bool SimCard_IsOpen();
int SimCard_OpenCount();  // successful opens since the reset

// Power-fail state into read register 244, then a SIGIO to the owner of the
// open device (none when it is not open).
void SimCard_InjectPowerFail(uint16_t state);

// Runs the models up to the current time without a request.
void SimCard_AdvanceToNow();

// The elapsed time goes on from elapsedUs (a card that kept running while
// the process that drives it was gone); never backwards.
void SimCard_ContinueAt(int64_t elapsedUs);

// Outside input (the panel channel) pumped at the start of every request and
// of SimCard_AdvanceToNow, before the sim's lock is taken, so it may call the
// SimPanel_*/SimIo_*/SimCard_* entry points and its effects are in place
// before the models step. Null for none; it survives SimCard_Reset. The
// pump may run in a SIGIO handler and guards itself against reentry.
using SimInputPump = void (*)();
void SimCard_SetInputPump(SimInputPump pump);
int64_t SimCard_ElapsedUs();

// Why the position counters the card booted with cannot be trusted ("" when
// nothing is known against them): set by the model that keeps them across
// processes (platform/sim_keep), cleared by SimCard_Reset. The motion port
// hands it to the controller (MotionPort_CountersFault). Any thread.
void SimCard_SetCountersFault(const std::string& why);
std::string SimCard_CountersFault();
// Where the counters the card booted with were kept ("sim/card.kept"; ""
// for a card that keeps none), for the controller's lines about them.
void SimCard_SetCountersName(const std::string& name);
std::string SimCard_CountersName();

// Register spaces as the card holds them (axis is used for per-axis numbers).
uint16_t SimCard_WrittenReg(int axis, uint32_t reg);
uint16_t SimCard_ReadSpaceReg(int axis, uint32_t reg);
void SimCard_SetReadReg(int axis, uint32_t reg, uint16_t value);
int SimCard_SelectedAxis();
long SimCard_ClearStrobes();

// ---- request log --------------------------------------------------------------

struct SimIoctlEntry {
  int64_t timeUs;     // elapsed time of the request
  uint32_t request;   // 0x4620..0x4628, or what was asked
  uint32_t reg;       // register, LED index, FIFO level after a push; else 0
  uint32_t value;     // value written as passed, or value returned
  int8_t axis;        // selection in register 1 bits 0-2 at the access
  bool perAxis;       // per-axis register access or register 1 write
  bool motionHeld;    // the caller held gMotionMutex
  bool ignored;       // not acted on (see the modelling choices)
};

std::vector<SimIoctlEntry> SimCard_Log();  // oldest first (the newest SIM_LOG_CAPACITY)
void SimCard_ClearLog();
long SimCard_LogDropped();  // entries that fell out of the ring
// Per-axis accesses (and register 1 writes) made without gMotionMutex since
// the last reset or log clear; counted even when the ring wrapped.
long SimCard_UnlockedAxisAccesses();

// ---- driver requests ----------------------------------------------------------

int SimCard_SwitchState();  // -1 before the first switch request, else 0/1
void SimCard_AddEncoderDelta(int delta);
void SimCard_QueueEncoderWord(uint32_t word);
bool SimCard_Led(int index);  // 1..32
struct SimLedChange {
  int64_t timeUs;
  int index;
  int on;
};
std::vector<SimLedChange> SimCard_LedLog();
uint32_t SimCard_SpindleAnalog();
// false when the key queue is full (the word is dropped).
bool SimCard_PushDriverKey(uint32_t word);

// ---- record FIFO --------------------------------------------------------------

int SimCard_FifoCount();
int SimCard_FifoHighWater();
bool SimCard_FifoOverflow();
uint64_t SimCard_RecordsReceived();
// Copy of the i-th record not yet begun (0 = oldest); false when none.
bool SimCard_FifoPeek(int i, std::array<uint8_t, MOTION_RECORD_SIZE>& out);

// ---- models -------------------------------------------------------------------
//
// A model adds card behaviour (record execution, status and alarm words,
// distance moves, ...) without changing the core. Its hooks run inside the
// sim's critical section, in the order the models were added, and must not
// allocate or issue requests. State a model keeps of its own lives in its own
// module and is reached through ctx.

struct SimCardState {
  std::array<uint16_t, SIM_REG_COUNT> write{};  // global write registers
  std::array<std::array<uint16_t, SIM_REG_COUNT>, SIM_AXES> axisWrite{};
  std::array<uint16_t, SIM_REG_COUNT> read{};  // global read registers
  std::array<std::array<uint16_t, SIM_REG_COUNT>, SIM_AXES> axisRead{};
  int64_t nowUs = 0;  // elapsed time the state stands at
  std::array<std::array<uint8_t, MOTION_RECORD_SIZE>, SIM_FIFO_CAPACITY> fifo{};
  int fifoHead = 0;
  int fifoCount = 0;
  int fifoHighWater = 0;
  bool fifoOverflow = false;
  uint64_t recordsReceived = 0;
  long clearStrobes = 0;
  long powerFails = 0;  // SimCard_InjectPowerFail calls since the reset
};

struct SimModel {
  const char* name = "";
  void* ctx = nullptr;
  // When the model is added (SimCard_Reset removes every model).
  void (*reset)(SimCardState& s, void* ctx) = nullptr;
  // Time passes from fromUs to toUs (s.nowUs is toUs already).
  void (*advance)(SimCardState& s, int64_t fromUs, int64_t toUs, void* ctx) = nullptr;
  // After the core stored a register write (axis -1 for a global register).
  void (*afterWrite)(SimCardState& s, int axis, uint32_t reg, uint16_t value, void* ctx) = nullptr;
  // Before a read value is returned; may change it.
  void (*beforeRead)(SimCardState& s, int axis, uint32_t reg, uint16_t& value, void* ctx) = nullptr;
};

// Adds a model after the ones already added and calls its reset hook.
// 0, or -1 when SIM_MODEL_CAPACITY models are registered.
int SimCard_AddModel(const SimModel& model);
// Runs fn on the state under the sim's lock after advancing to now (model
// set-up and fault injection from tests; not for requests).
void SimCard_Update(const std::function<void(SimCardState&)>& fn);

// Helpers for models.
bool Sim_IsAxisWriteReg(uint32_t reg);
bool Sim_IsAxisReadReg(uint32_t reg);
int Sim_SelectedAxis(const SimCardState& s);
// The word of register reg: the axis bank for per-axis numbers (axis 0..4),
// else the global one. Out-of-range numbers give a scratch word.
uint16_t& Sim_WriteWord(SimCardState& s, int axis, uint32_t reg);
uint16_t& Sim_ReadWord(SimCardState& s, int axis, uint32_t reg);
uint32_t Sim_Written32(SimCardState& s, int axis, uint32_t lowReg);  // low, then high
void Sim_SetRead32(SimCardState& s, int axis, uint32_t lowReg, uint32_t value);
int32_t Sim_Position(SimCardState& s, int axis);  // read 2/3
void Sim_SetPosition(SimCardState& s, int axis, int32_t pulses);
// Soft limits (word B bit 15 of the axis, write 4/5 plus and 6/7 minus,
// signed pulses): the pulses the axis may still go in direction dir (1 or
// -1) before its limit, INT64_MAX without limits. An axis at or beyond a
// limit has no room (0 or less) outwards and every room inwards.
int64_t Sim_LimitRoom(SimCardState& s, int axis, int dir);
// The axis stopped at a soft limit: status word A (read 12) bit 6 (plus) or
// 7 (minus), the card's event of kind 2 that stays until a clear strobe, and
// status word D (read 21) bit 0 or 1 likewise.
inline constexpr uint16_t SIM_STATUS_A_SOFT_PLUS = 1u << 6;
inline constexpr uint16_t SIM_STATUS_A_SOFT_MINUS = 1u << 7;
inline constexpr uint16_t SIM_STATUS_D_LIMIT_PLUS = 1u << 0;
inline constexpr uint16_t SIM_STATUS_D_LIMIT_MINUS = 1u << 1;
void Sim_LimitEvent(SimCardState& s, int axis, int dir);
// Takes the oldest record not yet begun (register 15 follows).
bool Sim_FifoPop(SimCardState& s, std::array<uint8_t, MOTION_RECORD_SIZE>& out);

// Entry points of the host motion port (platform/motion_port_sim.cpp).
int SimCard_PortOpen(int flags);
int SimCard_PortIoctl(int fd, unsigned long request, void* arg, unsigned long value);
int SimCard_PortClose(int fd);
