// The EEPROM image's users: the start-up load (passwords, counters, program
// path, the power-fail breakpoint as ".break0", saved axis positions), the
// program path field, and the saver thread that keeps the executing block of
// a main run in two alternating breakpoint slots.
#include "core/machine/eeprom_image.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "core/control/control_loop.h"
#include "core/control/status_poll.h"
#include "core/machine/alarm.h"
#include "core/machine/eeprom.h"
#include "core/machine/factory_passwords.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/machine/run_log.h"
#include "core/machine/text_numbers.h"
#include "core/motion/axis_regs.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "interp/run/breakpoints.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/fmt.h"
#include "platform/threads.h"

char gAccessPasswords[PASSWORD_LEVELS][PASSWORD_SIZE] = {};
std::atomic<int> gEepromSaverQuit{0};

namespace {

constexpr uint32_t BLANK_WORD = 0xFFFFFFFF;  // an erased part reads 0xFF everywhere
constexpr uint16_t AXIS_ERROR_NEEDS_CLEAR = 1u << 3;  // status word A
constexpr int SAVER_PRIORITY = 20;

// A counter word; an erased word counts as 0.
uint32_t ReadWord(int offset) {
  uint32_t v = 0;
  Eeprom_Read(&v, offset, sizeof v);
  return v == BLANK_WORD ? 0 : v;
}

int32_t ReadSignedWord(int offset) { return static_cast<int32_t>(ReadWord(offset)); }

// Counters and fields a damaged or foreign part holds out of their possible
// range read as 0 and are named in one message (text 132), never shown.
constexpr uint32_t EEPROM_MAX_SECONDS = 50u * 366u * 24u * 3600u;  // 50 years of operation
constexpr uint32_t EEPROM_MAX_POWER_FAILS = 1000000;
constexpr uint32_t EEPROM_MAX_LINE = 0x7FFFFFFF;  // a block's line is an int32

struct RangeReport {
  std::string names;
  void Add(const char* name) { names += (names.empty() ? "" : ", ") + std::string(name); }
};

uint32_t ReadCounter(int offset, uint32_t max, const char* name, RangeReport& report) {
  const uint32_t v = ReadWord(offset);
  if (v <= max) return v;
  report.Add(name);
  return 0;
}

// Parameters 201 and 202 within their limits (when the language file gave
// them), else 0.
void LoadParamWord(int n, int offset, RangeReport& report) {
  const double v = ReadSignedWord(offset);
  const ParamRecord& r = gParamTable[static_cast<size_t>(n)];
  const bool ok = !(r.min < r.max) || (v >= r.min && v <= r.max);
  if (!ok) report.Add(n == PARAM_PIECES ? "P202" : "P201");
  Param_Set(n, ok ? v : 0.0);
}

void WriteWord(int offset, uint32_t value) { Eeprom_Write(&value, offset, sizeof value); }

bool MarkerSet(int offset) {
  uint32_t v = 0;
  Eeprom_Read(&v, offset, sizeof v);
  return v == EEPROM_MARKER;
}

// Text of a stored field: empty for an erased field (0xFF), else up to its
// first NUL and never past the field.
void TextOfField(const char* field, size_t size, char* out, size_t outSize) {
  size_t n = 0;
  while (n < size && n + 1 < outSize && field[n] != '\0') {
    if (static_cast<uint8_t>(field[n]) == 0xFF) {
      n = 0;
      break;
    }
    out[n] = field[n];
    ++n;
  }
  out[n] = '\0';
}

void LoadPasswords() {
  if (MarkerSet(EEPROM_PASSWORD_MARKER_OFFSET)) {
    for (int level = 0; level < PASSWORD_LEVELS; ++level) {
      char field[PASSWORD_SIZE] = {};
      Eeprom_Read(field, EEPROM_PASSWORD_OFFSET + PASSWORD_SIZE * level, PASSWORD_SIZE);
      TextOfField(field, sizeof field, gAccessPasswords[level], PASSWORD_SIZE);
    }
    return;
  }
  // The passwords before the marker: a failure between the writes leaves the
  // marker invalid, and the next start writes them again.
  for (int level = 0; level < PASSWORD_LEVELS; ++level) {
    Fmt_CopyTo(gAccessPasswords[level], PASSWORD_SIZE, Eeprom_FactoryPassword(level));
    Eeprom_Write(gAccessPasswords[level], EEPROM_PASSWORD_OFFSET + PASSWORD_SIZE * level, PASSWORD_SIZE);
  }
  WriteWord(EEPROM_PASSWORD_MARKER_OFFSET, EEPROM_MARKER);
}

// A ring line in the alarm colour: the machine may not stand where it says.
constexpr int kRingKindAlarm = 1;

// A position this far beyond a soft limit is no place the machine stopped
// at (the card stops an axis on its limit); closer, it may be an overshoot.
constexpr double kTravelSlack = 1.0;  // machine units

// Why the card's own counters are not to be trusted at this start, "" when
// they are: what the card says against them (the simulated card's kept
// counters damaged), or a position outside its axis's travel (soft limits
// on), which no crash leaves behind.
std::string CountersDistrust(int axes) {
  if (std::string why = Card_CountersFault(); !why.empty()) return why;
  if ((Param_Int(PARAM_SOFT_LIMITS) & 1) == 0) return {};
  const PlanPara& pp = PlanPara_Current();
  for (int a = 0; a < axes && a < AXIS_MAX; ++a) {
    const double lo = Param_Get(PARAM_LIMIT_MINUS + a);
    const double hi = Param_Get(PARAM_LIMIT_PLUS + a);
    const double ppu = pp.pulsesPerUnit[static_cast<size_t>(a)];
    if (!(hi > lo) || !(ppu > 0)) continue;
    const double at = Card_ReadAxisPosition(a) / ppu;
    if (at < lo - kTravelSlack || at > hi + kTravelSlack) {
      const std::string name = Card_CountersName();
      return Fmt_Checked("%s%s%c%.3f not in %.3f..%.3f", name.c_str(), name.empty() ? "" : ": ", "XYZAB"[a], at, lo,
                         hi);
    }
  }
  return {};
}

// The operator's line: why the card's counters were not used and where the
// machine is taken to stand now.
void ReportPositionsFromEeprom(const std::string& why, const int32_t* positions, int axes) {
  const PlanPara& pp = PlanPara_Current();
  std::string at;
  for (int a = 0; a < axes && a < AXIS_MAX; ++a) {
    const double ppu = pp.pulsesPerUnit[static_cast<size_t>(a)];
    at += Fmt_Checked("%s%c%.3f", at.empty() ? "" : " ", "XYZAB"[a], ppu > 0 ? positions[a] / ppu : 0.0);
  }
  const char* text = Lang_Text(TEXT_POSITIONS_FROM_EEPROM);
  std::string line = Fmt_Checked(text[0] != '\0' ? text : "%s: positions taken from the EEPROM (%s)",
                                 why.c_str(), at.c_str());
  if (line.size() > static_cast<size_t>(MSG_TEXT_MAX)) line.resize(MSG_TEXT_MAX);
  std::printf("%s\n", line.c_str());
  Msg_AppendMarked(0, line.c_str(), kRingKindAlarm);
  const std::string note = Position_UnknownNote(Lang_Text(TEXT_POSITION_UNKNOWN));
  if (!note.empty()) Msg_AppendMarked(0, note.c_str(), kRingKindAlarm);
}

// The positions a power failure saved, or, when the card's own counters
// cannot be trusted, whatever the EEPROM holds (the last power failure's),
// as after a power failure; the operator is told why.
int LoadPositions(const EepromLayout& layout) {
  const bool saved = MarkerSet(layout.positionsMarker);
  const std::string distrust = saved ? std::string() : CountersDistrust(layout.axisCount);
  if (!saved && distrust.empty()) return 0;
  int32_t positions[AXIS_MAX] = {};
  Eeprom_Read(positions, EEPROM_POSITIONS_OFFSET, 4 * layout.axisCount);
  for (int a = 0; a < layout.axisCount; ++a) Card_PresetAxisPosition(a, positions[a]);
  if (!distrust.empty()) {
    // The last power failure's positions are where the machine stood then,
    // not now: until homing, nothing is measured from them.
    gPositionUnknown = (1u << std::clamp(layout.axisCount, 0, AXIS_MAX)) - 1u;
    ReportPositionsFromEeprom(distrust, positions, layout.axisCount);
  }
  return 1;
}

// A stored path holds printable characters only (bytes from 0x80 on belong
// to names in other languages); anything else is a damaged field.
bool PrintablePath(const char* text) {
  for (const char* p = text; *p != '\0'; ++p) {
    const auto c = static_cast<uint8_t>(*p);
    if (c < 0x20 || c == 0x7F) return false;
  }
  return true;
}

void LoadProgramPath(const EepromLayout& layout, RangeReport& report) {
  char field[EEPROM_PATH_FIELD_SIZE] = {};
  Eeprom_Read(field, layout.programPath, EEPROM_PATH_FIELD_SIZE);
  char text[EEPROM_PATH_FIELD_SIZE];
  TextOfField(field, sizeof field, text, sizeof text);
  if (!PrintablePath(text)) {
    report.Add("program path");
    text[0] = '\0';
  }
  Run_SetProgramPath(text);
}

// A valid slot (B wins when both are) becomes ".break0" with the program path
// and the log line of text 104. True when there was none to keep or the file
// was written; false leaves the slots for the next start.
bool RebuildPowerFailBreak(const EepromLayout& layout) {
  const bool validA = MarkerSet(layout.slotAMarker);
  const bool validB = MarkerSet(layout.slotBMarker);
  if (!validA && !validB) return true;
  BreakRecord record;
  if (validA) Eeprom_Read(&record, layout.slotA, EEPROM_RECORD_SIZE);
  if (validB) Eeprom_Read(&record, layout.slotB, EEPROM_RECORD_SIZE);

  char path[PATH_TEXT_SIZE];
  Run_CopyProgramPath(path);
  uint8_t file[BREAK_RECORD_SIZE + EEPROM_PATH_FIELD_SIZE] = {};
  std::memcpy(file, &record, BREAK_RECORD_SIZE);
  std::memcpy(file + BREAK_RECORD_SIZE, path, std::min(std::strlen(path), size_t{EEPROM_PATH_FIELD_SIZE - 1}));
  if (!File_WriteWhole(Break_FilePath(BREAK_SLOT_POWER_FAIL), file, sizeof file)) return false;

  BlockState state{};
  BlockState_DeserialisePrefix(record.block, state);
  const auto line = static_cast<uint32_t>(std::max(state.line, 0));
  gStopLine = line;
  WriteWord(EEPROM_STOP_LINE_OFFSET, line);
  const std::string text = Fmt_Checked(Lang_Text(TEXT_POWER_FAIL_BREAK), path, state.line);
  Msg_Append(0, text.c_str());
  MachineState_SetIdleNote(text);  // and on the production screen until a run starts
  return true;
}

// The executing block and the run it belongs to; false while the snapshot
// is not a block of the run under way (the previous run's last block until
// the control loop has followed one of this run).
bool CopyExecutingBlock(BlockState& block, uint32_t& run) {
  {
    std::lock_guard lock(gSnapshotMutex);
    block = gExecSnapshot.block;
    run = gExecSnapshotRun;
  }
  return run != 0 && run == gEepromRunId.load();
}

// Marks the freshly written slot valid for its run and the other one
// invalid, while that run is still under way. A run that ends or is
// replaced between the check and the marker write clears both markers
// itself, and the second check takes this one back; the power-fail handler
// keeps only slots tagged with the run under way in any case.
void ValidateSlot(const EepromLayout& layout, int slot, uint32_t run) {
  if (gEepromRunId.load() != run) return;
  const int marker = slot == 0 ? layout.slotAMarker : layout.slotBMarker;
  gEepromSlotRun[static_cast<size_t>(slot)] = run;
  WriteWord(marker, EEPROM_MARKER);
  gEepromValidSlot = slot;
  WriteWord(slot == 0 ? layout.slotBMarker : layout.slotAMarker, 0);
  if (gEepromRunId.load() != run) {
    WriteWord(marker, 0);
    gEepromValidSlot = -1;
  }
}

// False when there was no block of the run under way to save.
bool SaveSlot(EepromSaverState& st) {
  BlockState block;
  uint32_t run = 0;
  if (!CopyExecutingBlock(block, run)) return false;
  BreakRecord record;
  Break_BuildRecord(block, record);
  const EepromLayout layout = Eeprom_Layout(gAxisCount.load());
  // Never the slot holding the run's valid record; the slot being written
  // never carries a valid marker: it is cleared before the record and set
  // only after it.
  const int valid = gEepromValidSlot.load();
  const int slot = valid == 0 ? 1 : valid == 1 ? 0 : st.toggle;
  WriteWord(slot == 0 ? layout.slotAMarker : layout.slotBMarker, 0);
  Eeprom_WriteBytes(&record, slot == 0 ? layout.slotA : layout.slotB, EEPROM_RECORD_SIZE);
  ValidateSlot(layout, slot, run);
  st.toggle = slot == 0 ? 1 : 0;
  return true;
}

}  // namespace

int Eeprom_LoadAtStart() {
  const EepromLayout layout = Eeprom_Layout(gAxisCount.load());
  LoadPasswords();
  RangeReport report;
  gOperatingSeconds = ReadCounter(EEPROM_OPERATING_SECONDS_OFFSET, EEPROM_MAX_SECONDS, "operating time", report);
  const int restored = LoadPositions(layout);
  gPowerFailCount = ReadCounter(layout.powerFailCount, EEPROM_MAX_POWER_FAILS, "power failures", report);
  gLastRunSeconds = ReadCounter(EEPROM_LAST_RUN_SECONDS_OFFSET, EEPROM_MAX_SECONDS, "last run", report);
  gRunSeconds = ReadCounter(EEPROM_RUN_SECONDS_OFFSET, EEPROM_MAX_SECONDS, "run time", report);
  LoadParamWord(PARAM_COUNTER_201, EEPROM_PARAM_201_OFFSET, report);
  LoadParamWord(PARAM_PIECES, EEPROM_PARAM_202_OFFSET, report);
  gStopLine = ReadCounter(EEPROM_STOP_LINE_OFFSET, EEPROM_MAX_LINE, "stop line", report);
  LoadProgramPath(layout, report);
  if (!report.names.empty())
    Msg_Append(0, Fmt_Checked(Lang_Text(TEXT_EEPROM_OUT_OF_RANGE), report.names).c_str());
  const bool breakKept = RebuildPowerFailBreak(layout);
  if (breakKept) {
    WriteWord(layout.slotAMarker, 0);
    WriteWord(layout.slotBMarker, 0);
  }
  WriteWord(layout.positionsMarker, 0);
  gEepromValidSlot = -1;
  return restored;
}

// Saver thread (SCHED_FIFO 20); takes gSnapshotMutex briefly; blocks for
// the EEPROM writes; no allocation.
void Eeprom_SaverPass(EepromSaverState& st) {
  const bool mainRun = gProgramRunning.load() != 0 && gAuxRun.load() == 0;
  if (!mainRun) {
    st.due = false;
  } else if (st.pass % EEPROM_SAVER_PASSES_PER_SAVE == 0) {
    st.due = !SaveSlot(st);
  } else if (st.due && SaveSlot(st)) {
    // A save that fell due while the run had no block on the card yet is
    // made at the first pass that sees one (not a whole period later, when
    // a run cut off meanwhile would have kept nothing); the period counts
    // on from it.
    st.due = false;
    st.pass = 0;
  }
  for (int a = 0; a < AXIS_MAX; ++a) {
    if ((gAxisStatusA[static_cast<size_t>(a)].load() & AXIS_ERROR_NEEDS_CLEAR) != 0) {
      Card_PulseClear();
      break;
    }
  }
  ++st.pass;
}

// The passes keep to a 100 ms grid on the monotonic clock, so sixty of them
// are six seconds however late each wake-up comes; a thread held up for more
// than a whole save period (a stopped process) starts a new grid instead of
// running the passes it missed back to back.
void* Eeprom_SaverThread(void*) {
  constexpr int64_t kPeriodUs = int64_t{EEPROM_SAVER_PERIOD_MS} * 1000;
  constexpr int64_t kMaxLagUs = kPeriodUs * EEPROM_SAVER_PASSES_PER_SAVE;
  EepromSaverState state;
  int64_t next = Clock_MonoUs();
  while (gEepromSaverQuit.load() == 0) {
    Eeprom_SaverPass(state);
    next += kPeriodUs;
    const int64_t now = Clock_MonoUs();
    if (now - next > kMaxLagUs) next = now;
    Clock_SleepUs(next - now);
  }
  return nullptr;
}

int Eeprom_StartSaverThread(bool detached, pthread_t* id) {
  return Thread_Start("Eeprom_SaverThread", Eeprom_SaverThread, nullptr, SCHED_FIFO, SAVER_PRIORITY, detached, id);
}
