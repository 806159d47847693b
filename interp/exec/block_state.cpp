// Capture of the interpreter state into gBlockState for every executed
// statement, the fold of a finished block into the modal state, and the
// serialiser of the stored 280-byte prefix.
#include "interp/exec/block_state.h"

#include <algorithm>
#include <cstring>

#include "interp/cutcomp/cutcomp.h"
#include "interp/exec/executor.h"
#include "interp/exec/motion_prep.h"
#include "interp/exec/offsets.h"
#include "interp/parse/jumps_calls.h"
#include "interp/parse/parser.h"
#include "interp/parse/scanner.h"

BlockState gBlockState{};
std::atomic<int32_t> gBlockStateLine{0};

namespace {

int AxisLimit() { return std::clamp(gAxisCount.load(std::memory_order_relaxed), 0, AXIS_MAX); }

// The first `count` entries of the five position and offset tables; the
// entries past the axis count keep what they hold.
inline void CopyAxisTablesUpTo(BlockState& s, int count) {
  for (int a = 0; a < count; ++a) {
    s.machinePos[a] = gMachinePos[a];
    s.workOffset[a] = gWorkOffset[a];
    s.toolLenOffset[a] = gToolLenOffset[a];
    s.toolOffset[a] = gToolOffset[a];
    s.localShift[a] = gLocalShift[a];
  }
}

// Every statement pays for this copy, so the usual axis counts get loops of
// a fixed length.
void CopyAxisTables(BlockState& s, int count) {
  switch (count) {
    case 3: CopyAxisTablesUpTo(s, 3); return;
    case AXIS_MAX: CopyAxisTablesUpTo(s, AXIS_MAX); return;
    default: CopyAxisTablesUpTo(s, count); return;
  }
}

}  // namespace

// Program-run thread; waits briefly on the offsets mutex only when a GUI tool
// selection is pending; no allocation.
void Interp_CaptureBlockState() {
  // Also marks this thread as the run thread for deferred tool selections.
  Offsets_ApplyDeferred();

  BlockState& s = gBlockState;
  s.fromCalledFile = gCountDisplayLines == 0 ? 1 : 0;
  // A called file's block keeps the last run-file block's fields, so that a
  // breakpoint taken inside it still points into the run file.
  if (s.fromCalledFile == 1) return;

  std::copy(std::begin(gPrevModalG), std::end(gPrevModalG), s.prevG.begin());
  std::copy(std::begin(gModalG), std::end(gModalG), s.modalG.begin());
  std::copy(std::begin(gModalM), std::end(gModalM), s.modalM.begin());
  std::copy(std::begin(gModalWords), std::end(gModalWords), s.words.begin());
  s.selectedProg = gSelectedProg;
  s.currentProg = gCurrentProg;
  s.repeatLimit = gRepeatLimit;
  s.repeatCount = gRepeatCount;
  s.line = gBlockLine + 1;
  s.offset = gBlockOffset;
  s.lineCount = gLineCount;

  CopyAxisTables(s, AxisLimit());

  s.compD = gCompDNumber;
  s.compRadius = gCompRadius;
  s.compSide = gCompSide;
  s.compPoint = gCompPos;
  s.outputMask = gProgOutputMask.load(std::memory_order_relaxed);
  s.outputBits = gProgOutputBits.load(std::memory_order_relaxed);
  s.spindleS = gModalWords[WORD_S];

  gBlockStateLine.store(s.line, std::memory_order_release);
}

// Program-run thread; does not block, no allocation.
void Interp_ResetBlockWords() {
  gModalG[G_GROUP_NONMODAL] = -1;  // group 0 holds only non-modal codes
  std::copy(std::begin(gModalG), std::end(gModalG), std::begin(gPrevModalG));
  // Program control (M group 0) and the general M codes (group 1) never become modal.
  gBlockM[M_GROUP_PROGRAM] = -1;
  gBlockM[M_GROUP_MACRO] = -1;
  for (int g = 0; g < MODAL_M_GROUPS; ++g) {
    if (gBlockM[g] == -1) continue;
    gModalM[g] = gBlockM[g];
    gBlockM[g] = -1;
  }
  // Most statements give no word and a plain move two or three: the marks
  // are looked at two at a time, so a pair of unset words costs one test.
  static_assert(WORD_COUNT % 2 == 0);
  for (int i = 0; i < WORD_COUNT; i += 2) {
    uint64_t pair = 0;
    std::memcpy(&pair, &gBlockWordSet[static_cast<size_t>(i)], sizeof pair);
    if (pair == 0) continue;
    if (gBlockWordSet[static_cast<size_t>(i)] == 1) gModalWords[i] = gBlockWords[i];
    if (gBlockWordSet[static_cast<size_t>(i) + 1] == 1) gModalWords[i + 1] = gBlockWords[i + 1];
  }
  gBlockWordSet.fill(0);
}

// Program-run thread; does not block, no allocation.
void Interp_SetBlockPosition(int32_t line, int32_t offset, int32_t lineCount) {
  gBlockState.line = line;
  gBlockState.offset = offset;
  gBlockState.lineCount = lineCount;
  gBlockStateLine.store(line, std::memory_order_release);
}

// ---- stored prefix ------------------------------------------------------------

namespace {

// The one list of stored fields in byte order; both directions walk it, so
// reader and writer cannot drift apart. 52 + 20 + 144 + 7*4 + 4 + 8 + 4 + 4 +
// 4 + 4 + 8 = 280.
template <class State, class Visit>
constexpr void ForEachPrefixField(State& s, Visit&& visit) {
  visit(s.prevG);
  visit(s.modalM);
  visit(s.words);
  visit(s.selectedProg);
  visit(s.currentProg);
  visit(s.repeatLimit);
  visit(s.repeatCount);
  visit(s.line);
  visit(s.offset);
  visit(s.lineCount);
  visit(s.compD);
  visit(s.compRadius);
  visit(s.compSide);
  visit(s.hNumber);
  visit(s.outputMask);
  visit(s.outputBits);
  visit(s.spindleS);
}

constexpr size_t PrefixBytes() {
  size_t n = 0;
  BlockState s{};
  ForEachPrefixField(s, [&](const auto& field) { n += sizeof field; });
  return n;
}
static_assert(PrefixBytes() == BLOCK_STATE_PREFIX_SIZE);

// Scalars are copied in host order, which convert.h pins to little-endian.
template <class T>
void PutField(uint8_t* base, size_t& pos, const T& v) {
  if constexpr (requires { v.size(); }) {
    for (const auto& e : v) PutField(base, pos, e);
  } else {
    std::memcpy(base + pos, &v, sizeof v);
    pos += sizeof v;
  }
}

template <class T>
void GetField(const uint8_t* base, size_t& pos, T& v) {
  if constexpr (requires { v.size(); }) {
    for (auto& e : v) GetField(base, pos, e);
  } else {
    std::memcpy(&v, base + pos, sizeof v);
    pos += sizeof v;
  }
}

}  // namespace

void BlockState_SerialisePrefix(const BlockState& s, std::span<uint8_t, BLOCK_STATE_PREFIX_SIZE> out) {
  size_t pos = 0;
  ForEachPrefixField(s, [&](const auto& field) { PutField(out.data(), pos, field); });
}

void BlockState_DeserialisePrefix(std::span<const uint8_t, BLOCK_STATE_PREFIX_SIZE> in, BlockState& s) {
  size_t pos = 0;
  ForEachPrefixField(s, [&](auto& field) { GetField(in.data(), pos, field); });
}
