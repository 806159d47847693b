// Snapshot of the interpreter state of the statement being executed: the
// modal codes and words, program counters, compensation context, output words
// and the position/offset tables. It travels with the block's motion (ring
// entries, segment nodes), and its first 280 bytes are stored raw in
// breakpoint records and the EEPROM, so those offsets are a file format.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/machine/machine_state.h"
#include "interp/exec/modal_table.h"
inline constexpr int WORD_COUNT = 18;  // "XYZABCIJKRLHPQDFST"

// Word indexes in "XYZABCIJKRLHPQDFST" order.
enum WordIndex : int {
  WORD_X = 0, WORD_Y, WORD_Z, WORD_A, WORD_B, WORD_C, WORD_I, WORD_J, WORD_K,
  WORD_R, WORD_L, WORD_H, WORD_P, WORD_Q, WORD_D, WORD_F, WORD_S, WORD_T
};

using AxisTable = std::array<double, AXIS_MAX>;

struct BlockState {
  // ---- stored prefix (280 bytes, byte offsets pinned below) ----
  std::array<int32_t, MODAL_G_GROUPS> prevG{};  // G per group before this block, -1 none
  std::array<int32_t, MODAL_M_GROUPS> modalM{};  // M per M group, -1 none
  std::array<double, WORD_COUNT> words{};        // last value of each word before this block
  int32_t selectedProg = 0;
  int32_t currentProg = 0;
  int32_t repeatLimit = 0;
  int32_t repeatCount = 0;
  int32_t line = 0;       // display line + 1, as the operator sees it
  int32_t offset = 0;     // byte offset of the block in its file
  int32_t lineCount = 0;  // physical line count, for run-from-line
  int32_t compD = 0;
  double compRadius = 0;
  int32_t compSide = 0;
  int32_t hNumber = 0;  // tool length H in force, 0 none
  uint32_t outputMask = 0;
  uint32_t outputBits = 0;
  double spindleS = 0;
  // ---- in memory only ----
  std::array<double, 2> compPoint{};
  AxisTable machinePos{};  // start of the block's move, machine coordinates
  AxisTable workOffset{};  // the four offset tables before the block's offset steps
  AxisTable toolLenOffset{};
  AxisTable toolOffset{};
  AxisTable localShift{};
  std::array<int32_t, MODAL_G_GROUPS> modalG{};  // including the block's own codes
  int32_t pad0 = 0;
  AxisTable workOffsetNow{};  // the same tables after the block's offset steps
  AxisTable toolLenOffsetNow{};
  AxisTable toolOffsetNow{};
  AxisTable localShiftNow{};
  int32_t fromCalledFile = 0;  // 1 = read outside the run file
  int32_t pad1 = 0;
};

inline constexpr size_t BLOCK_STATE_PREFIX_SIZE = 280;

static_assert(offsetof(BlockState, prevG) == 0);
static_assert(offsetof(BlockState, modalM) == 52);
static_assert(offsetof(BlockState, words) == 72);
static_assert(offsetof(BlockState, words) + WORD_T * sizeof(double) == 208);
static_assert(offsetof(BlockState, selectedProg) == 216);
static_assert(offsetof(BlockState, currentProg) == 220);
static_assert(offsetof(BlockState, repeatLimit) == 224);
static_assert(offsetof(BlockState, repeatCount) == 228);
static_assert(offsetof(BlockState, line) == 232);
static_assert(offsetof(BlockState, offset) == 236);
static_assert(offsetof(BlockState, lineCount) == 240);
static_assert(offsetof(BlockState, compD) == 244);
static_assert(offsetof(BlockState, compRadius) == 248);
static_assert(offsetof(BlockState, compSide) == 256);
static_assert(offsetof(BlockState, hNumber) == 260);
static_assert(offsetof(BlockState, outputMask) == 264);
static_assert(offsetof(BlockState, outputBits) == 268);
static_assert(offsetof(BlockState, spindleS) == 272);
static_assert(offsetof(BlockState, compPoint) == BLOCK_STATE_PREFIX_SIZE);
static_assert(offsetof(BlockState, modalG) == 496);
static_assert(offsetof(BlockState, workOffsetNow) == 552);
static_assert(offsetof(BlockState, fromCalledFile) == 712);
static_assert(sizeof(BlockState) == 720);

// Written by the capture and the pipeline on the program-run thread only.
extern BlockState gBlockState;

// Copy of gBlockState.line for the GUI, published at every capture and by
// Interp_SetBlockPosition; the GUI never reads gBlockState itself.
extern std::atomic<int32_t> gBlockStateLine;

// First step of every executed statement: copies the interpreter state into
// gBlockState (a block read outside the run file only sets fromCalledFile).
void Interp_CaptureBlockState();

// After a statement that ended with 0 or -1: folds the block's G, M codes and
// words into the modal state and clears the block's marks.
void Interp_ResetBlockWords();

// Points the captured block at another place (the pause at the end of a
// called file's block points into the run file) and republishes the line.
void Interp_SetBlockPosition(int32_t line, int32_t offset, int32_t lineCount);

// The stored 280-byte prefix, little-endian, field by field at the offsets
// above. Deserialising writes the prefix fields only.
void BlockState_SerialisePrefix(const BlockState& s, std::span<uint8_t, BLOCK_STATE_PREFIX_SIZE> out);
void BlockState_DeserialisePrefix(std::span<const uint8_t, BLOCK_STATE_PREFIX_SIZE> in, BlockState& s);
