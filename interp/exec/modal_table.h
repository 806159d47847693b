// The modal groups of the G and M codes, named once. A group's number is its
// slot in the block state's 13 G and 5 M entries, which breakpoint records
// and the EEPROM store raw, so no number changes. Here too are the codes of
// each group and the code a fresh run starts with: the parser's group tables
// (Interp_InitModalGroupTables), a fresh run's modal state and the state
// before any run are derived from these rows. A new group is its name and
// its rows here, and the pipeline step that acts on it. Here as well: the
// numbers of the library programs a block calls, and the canned cycles,
// listed once (a new cycle is its row in kCannedCycles and its program in
// data/nand/slib_cycles.nc).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int MODAL_G_GROUPS = 13;  // G groups 0..12; 4, 9 and 11 hold no code
inline constexpr int MODAL_M_GROUPS = 5;
inline constexpr int G_CODE_COUNT = 200;    // G0..G199
inline constexpr int M_CODE_COUNT = 10000;  // M0..M9999

inline constexpr int G_GROUP_NONMODAL = 0;      // for the block alone: cleared after it
inline constexpr int G_GROUP_MOTION = 1;
inline constexpr int G_GROUP_PLANE = 2;
inline constexpr int G_GROUP_DISTANCE = 3;      // absolute or incremental
inline constexpr int G_GROUP_FEED_MODE = 5;     // kept in the modal state only
inline constexpr int G_GROUP_UNITS = 6;
inline constexpr int G_GROUP_CUTTER_COMP = 7;
inline constexpr int G_GROUP_TOOL_LENGTH = 8;
inline constexpr int G_GROUP_RETURN_LEVEL = 10;  // of the canned cycles
inline constexpr int G_GROUP_WORK_SET = 12;

inline constexpr int M_GROUP_PROGRAM = 0;  // never modal
inline constexpr int M_GROUP_MACRO = 1;    // every code not in another group; never modal
inline constexpr int M_GROUP_SPINDLE = 2;
inline constexpr int M_GROUP_COOLANT = 3;
inline constexpr int M_GROUP_CLAMP = 4;

struct ModalCodes {
  int32_t first;
  int32_t last;
  int32_t group;
};

// The library programs that blocks call, by number (the shipped mill's
// are in data/nand/slib*.nc; a program's own file may hold others).
inline constexpr int32_t MACRO_MOTION_BASE = 9000;   // + a motion G code above 3 (G28, G53, a cycle, G100..)
inline constexpr int32_t MACRO_M_BASE = 10000;       // + an M code that calls a program (M0, M30, M47, ...)
inline constexpr int32_t MACRO_TOOL_CHANGE = 20000;  // a T word; #1 = T

// The canned cycles, each a code of the motion group run as the library
// program MACRO_MOTION_BASE + code (data/nand/slib_cycles.nc), with the
// words a hole cannot go without: the block pipeline refuses a hole that
// lacks one, or whose levels cannot be drilled, before the program is
// called. This list is the one that says which codes are cycles: the
// motion group's rows below take them from it.
struct CannedCycle {
  int32_t code;
  bool needsP;     // its dwell at the bottom: the spot drill G82, the boring G88 and G89
  bool needsQ;     // its peck depth (G73, G83) or its shift past the bore (G87)
  bool fromBelow;  // its R level lies under the bottom it feeds up to (the back boring G87)
  bool taps;       // its spindle reverses at the bottom (G74, G84): a hold waits for the block's end
};
inline constexpr CannedCycle kCannedCycles[] = {
    {73, false, true, false, false},  {74, false, false, false, true},  {76, false, false, false, false},
    {81, false, false, false, false}, {82, true, false, false, false},  {83, false, true, false, false},
    {84, false, false, false, true},  {85, false, false, false, false}, {86, false, false, false, false},
    {87, false, true, true, false},   {88, true, false, false, false},  {89, true, false, false, false},
};

// The cycle's row of code, nullptr for a code that is no canned cycle.
constexpr const CannedCycle* Modal_CannedCycle(int32_t code) {
  for (const CannedCycle& c : kCannedCycles)
    if (c.code == code) return &c;
  return nullptr;
}
constexpr bool Modal_IsCannedCycle(int32_t code) { return Modal_CannedCycle(code) != nullptr; }

// The G codes of each group but the canned cycles, which kGGroupCodes adds
// to the motion group; every other G code is refused (error 51).
inline constexpr ModalCodes kGGroupRows[] = {
    {4, 4, G_GROUP_NONMODAL},       {31, 31, G_GROUP_NONMODAL},    {52, 52, G_GROUP_NONMODAL},
    {80, 80, G_GROUP_NONMODAL},     {0, 3, G_GROUP_MOTION},        {12, 13, G_GROUP_MOTION},
    {28, 29, G_GROUP_MOTION},       {53, 53, G_GROUP_MOTION},      {100, 199, G_GROUP_MOTION},
    {17, 19, G_GROUP_PLANE},        {90, 91, G_GROUP_DISTANCE},    {94, 95, G_GROUP_FEED_MODE},
    {20, 21, G_GROUP_UNITS},        {40, 42, G_GROUP_CUTTER_COMP}, {43, 44, G_GROUP_TOOL_LENGTH},
    {49, 49, G_GROUP_TOOL_LENGTH},  {98, 99, G_GROUP_RETURN_LEVEL}, {54, 59, G_GROUP_WORK_SET},
    {92, 92, G_GROUP_WORK_SET},
};

// Every G code with its group: kGGroupRows, then one motion row per cycle.
inline constexpr auto kGGroupCodes = [] {
  std::array<ModalCodes, std::size(kGGroupRows) + std::size(kCannedCycles)> rows{};
  std::size_t n = 0;
  for (const ModalCodes& r : kGGroupRows) rows[n++] = r;
  for (const CannedCycle& c : kCannedCycles) rows[n++] = {c.code, c.code, G_GROUP_MOTION};
  return rows;
}();

// The M codes of the groups but M_GROUP_MACRO, which takes every other code.
inline constexpr ModalCodes kMGroupCodes[] = {
    {2, 2, M_GROUP_PROGRAM}, {30, 30, M_GROUP_PROGRAM}, {47, 47, M_GROUP_PROGRAM},
    {3, 5, M_GROUP_SPINDLE}, {19, 19, M_GROUP_SPINDLE}, {29, 29, M_GROUP_SPINDLE},
    {8, 9, M_GROUP_COOLANT}, {10, 11, M_GROUP_CLAMP},
};

// The G code each group holds when a fresh run starts; the groups not
// listed hold none (-1). An auxiliary run then takes its work set and tool
// length from the machine (interp/run/run_file.cpp).
struct ModalStart {
  int32_t group;
  int32_t code;
};
inline constexpr ModalStart kGGroupRunStart[] = {
    {G_GROUP_MOTION, 1},        {G_GROUP_PLANE, 17},       {G_GROUP_DISTANCE, 90},
    {G_GROUP_FEED_MODE, 94},    {G_GROUP_UNITS, 21},       {G_GROUP_CUTTER_COMP, 40},
    {G_GROUP_TOOL_LENGTH, 49},  {G_GROUP_RETURN_LEVEL, 99}, {G_GROUP_WORK_SET, 54},
};

using ModalG = std::array<int32_t, MODAL_G_GROUPS>;
using ModalM = std::array<int32_t, MODAL_M_GROUPS>;

// Every group without a code (-1): the state before the first run.
template <size_t N>
constexpr std::array<int32_t, N> Modal_None() {
  std::array<int32_t, N> groups{};
  groups.fill(-1);
  return groups;
}

// The modal G state of a fresh run.
constexpr ModalG Modal_RunStartG() {
  ModalG groups = Modal_None<MODAL_G_GROUPS>();
  for (const ModalStart& s : kGGroupRunStart) groups[static_cast<size_t>(s.group)] = s.code;
  return groups;
}

// The group kGGroupCodes gives a G code, -1 none.
constexpr int32_t Modal_GroupOfG(int32_t code) {
  for (const ModalCodes& c : kGGroupCodes)
    if (code >= c.first && code <= c.last) return c.group;
  return -1;
}

// The rows agree: every code in one group only and within G0..G199 or
// M0..M9999, every group within the block state's slots, every fresh-run
// code one of its group's own.
consteval bool ModalTable_IsSound() {
  for (const ModalCodes& a : kGGroupCodes) {
    if (a.group < 0 || a.group >= MODAL_G_GROUPS || a.first < 0 || a.first > a.last || a.last >= G_CODE_COUNT)
      return false;
    for (int32_t code = a.first; code <= a.last; ++code)
      if (Modal_GroupOfG(code) != a.group) return false;  // an earlier row took it
  }
  for (const ModalCodes& a : kMGroupCodes) {
    if (a.group < 0 || a.group >= MODAL_M_GROUPS || a.group == M_GROUP_MACRO || a.first < 0 || a.first > a.last ||
        a.last >= M_CODE_COUNT)
      return false;
    for (const ModalCodes& b : kMGroupCodes)
      if (&a != &b && a.first <= b.last && b.first <= a.last) return false;
  }
  for (const ModalStart& s : kGGroupRunStart)
    if (s.group == G_GROUP_NONMODAL || Modal_GroupOfG(s.code) != s.group) return false;
  for (const CannedCycle& c : kCannedCycles)
    if (c.code <= 3 || Modal_CannedCycle(c.code) != &c) return false;  // G0..G3 call no program
  return true;
}
static_assert(ModalTable_IsSound(), "a modal code in two groups, a group outside the block state, a run start "
                                    "code outside its group, or a canned cycle twice or among G0..G3");
