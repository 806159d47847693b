// The scanner's remembered blocks: the tokens of a plain block recorded by
// its file offset and replayed when a block starts there again (a loop's
// pass, a library program's call).
#include "interp/parse/remembered_blocks.h"

#include <array>
#include <cstdint>

#include "interp/parse/scanner.h"
#include "interp/parse/scanner_internal.h"

namespace lex {

uint64_t sBufferGeneration = 0;
uint64_t sGenerations = 0;
bool sRemember = false;
bool sHaveRemembered = false;
bool sMemoryActive = false;
LexMemoryCounts sCounts;

namespace {

// ---- remembered blocks -----------------------------------------------------------
//
// A loop scans its lines again on every pass (END jumps back to its WHILE
// inside the buffer). A plain block (at a line start, no message, no comment
// over several lines, a following character in the buffer; a comment on one
// line ends it as a line end does) is remembered by its file offset as the
// tokens it gave, with their values and end offsets; reaching that offset
// again at a block start replays them with the same offsets, values and line
// bookkeeping as a new scan (a library program's header comment is not
// scanned at every call). A remembered block is good only while the window
// holds the text it was scanned from: the same generation (no restart on the
// stream since, so no text read anew; a kept text keeps its generation from
// call to call, so a macro's blocks are scanned once, not at every call) and
// not yet dropped from the buffer's front. A seek, a comment over several
// lines, a message, the end of input or a block of more than REMEMBERED_TOKENS tokens leave it to
// the ordinary scan.

constexpr size_t REMEMBERED_WAYS = LEX_REMEMBERED_WAYS;
constexpr size_t REMEMBERED_BLOCKS = 64;  // four ways of 16 sets, by offset
static_assert(REMEMBERED_BLOCKS / REMEMBERED_WAYS == 1u << 4, "BlockSet takes the top 4 bits of the hash");
constexpr size_t REMEMBERED_TOKENS = 32;

struct RememberedToken {
  int token = 0;
  int32_t endOffset = 0;  // scanner offset after the token
  LexValue value;         // gLexValue after it (what the token sets of it)
};

struct RememberedBlock {
  int32_t offset = -1;  // -1: free, or being recorded
  uint64_t generation = 0;
  uint64_t serial = 0;    // new for every recording: the parser keys its compiled expressions by it
  uint64_t lastUse = 0;   // recorded or replayed last at this stamp
  uint32_t count = 0;  // tokens, the closing EOL included
  int lineFeeds = 0;   // of the closing EOL
  bool endAtLineStart = false;
  std::array<RememberedToken, REMEMBERED_TOKENS> tokens{};
};

std::array<RememberedBlock, REMEMBERED_BLOCKS> sBlocks;
RememberedBlock* sRecording = nullptr;
int32_t sRecordingOffset = 0;
const RememberedBlock* sReplaying = nullptr;
uint32_t sReplayNext = 0;
uint64_t sRecordings = 0;  // serials handed out
// The block and index of the token returned last, when a replay returned it;
// serial 0 when the scanner did.
uint64_t sLastReplayed = 0;
uint32_t sLastReplayedIndex = 0;

uint64_t sUses = 0;  // stamps for lastUse

// The ways of an offset's set in the current text. Several ways, because
// lines of one loop that share a set would otherwise push each other out on
// every pass and be scanned anew each time (offsets 110 and 184 of a
// ten-line loop did with one way; three lines of the macro benchmark's loop
// did with two, in some runs, as the generation moves the sets). The text's
// generation is in the hash, so a macro and the loop that calls it do not
// fight over the sets of the offsets they share.
RememberedBlock* BlockSet(int32_t offset) {
  const uint32_t key = static_cast<uint32_t>(offset) ^ static_cast<uint32_t>(sBufferGeneration * 0x9E3779B9u);
  const uint32_t h = key * 2654435761u;  // Fibonacci hashing: the top bits
  return &sBlocks[(h >> 28) * REMEMBERED_WAYS];
}

}  // namespace

void ForgetRecording() {
  if (sRecording != nullptr) sRecording->offset = -1;
  sRecording = nullptr;
}

void StopBlockMemory() {
  ForgetRecording();
  sReplaying = nullptr;
  sLastReplayed = 0;
}

void NewBufferGeneration() {
  StopBlockMemory();
  SetRemember(false);
  SetHaveRemembered(false);
  sBufferGeneration = ++sGenerations;  // 64 bits: never wraps to an old one
}

// A block start on a line start in G-code, where the scanner offset is the
// file offset of the buffer position (GcLex_Reset alone sets it apart) and
namespace {

// far from saturating.
bool AtRememberableStart() {
  return sBlockStartPending && sCondition == SC_INITIAL && sAtLineStart && !sSections &&
         (sIn.stream != nullptr || sIn.kept != nullptr) &&
         sIn.start >= 0 && sOffset >= 0 && sOffset < INT32_MAX / 2 &&
         sIn.start + static_cast<long>(sIn.pos) == sOffset;
}

bool Current(const RememberedBlock& b) {
  return b.offset >= 0 && b.generation == sBufferGeneration && b.offset >= sIn.start;
}

const RememberedBlock* RememberedAt(int32_t offset) {
  RememberedBlock* set = BlockSet(offset);
  for (size_t way = 0; way < REMEMBERED_WAYS; ++way) {
    RememberedBlock& b = set[way];
    if (b.offset == offset && Current(b)) {
      b.lastUse = ++sUses;
      ++sCounts.foundInWay[way];
      return &b;
    }
  }
  return nullptr;
}

// A way that holds nothing current, else the one used longer ago.
void StartRecording() {
  RememberedBlock* set = BlockSet(sOffset);
  size_t way = 0;
  for (size_t w = 0; w < REMEMBERED_WAYS; ++w) {
    if (!Current(set[w])) {
      way = w;
      break;
    }
    if (set[w].lastUse < set[way].lastUse) way = w;
  }
  RememberedBlock& b = set[way];
  b.lastUse = ++sUses;
  b.offset = -1;
  b.generation = sBufferGeneration;
  b.count = 0;
  sRecording = &b;
  sRecordingOffset = sOffset;
}

void Record(int token) {
  RememberedBlock& b = *sRecording;
  if (token == TOK_EOF || b.count == REMEMBERED_TOKENS) {
    ForgetRecording();
    return;
  }
  b.tokens[b.count++] = {token, sOffset, gLexValue};
  if (token != TOK_EOL) return;
  sRecording = nullptr;
  // The blank run after the line end stopped at a character in the buffer,
  // not at the end of input (which a longer file would move); a kept text
  // is the whole file, so its last block (a library program's M99) is
  // remembered too.
  if (sIn.pos >= sIn.end && sIn.kept == nullptr) return;
  b.lineFeeds = sEolLineFeeds;
  b.endAtLineStart = sAtLineStart;
  b.offset = sRecordingOffset;
  b.serial = ++sRecordings;
  ++sCounts.recorded;
  SetHaveRemembered(true);
}

// What scanning the token sets of gLexValue: both fields for a number, the
// word index for WORD, P and L, nothing for the rest.
void RestoreValue(int token, const LexValue& value) {
  switch (token) {
    case TOK_INT:
    case TOK_REAL:
      gLexValue = value;
      break;
    case TOK_WORD:
    case TOK_P:
    case TOK_L:
      gLexValue.integer = value.integer;
      break;
    default:
      break;
  }
}

int ReplayNext() {
  const RememberedBlock& b = *sReplaying;
  sLastReplayed = b.serial;
  sLastReplayedIndex = sReplayNext;
  const RememberedToken& t = b.tokens[sReplayNext++];
  ++sCounts.replayed;
  sIn.pos = static_cast<size_t>(t.endOffset - sIn.start);
  sOffset = t.endOffset;
  RestoreValue(t.token, t.value);
  sAtLineStart = false;
  if (t.token != TOK_EOL) return t.token;
  sReplaying = nullptr;
  sAtLineStart = b.endAtLineStart;
  return EndOfBlock(b.lineFeeds);
}

}  // namespace

int ScanRemembering() {
  if (sReplaying != nullptr) return ReplayNext();
  if (sRecording == nullptr && AtRememberableStart()) {
    if (const RememberedBlock* b = RememberedAt(sOffset)) {
      CaptureBlockStart();
      sReplaying = b;
      sReplayNext = 0;
      ++sCounts.replays;
      return ReplayNext();
    }
    if (sRemember) StartRecording();
  }
  sLastReplayed = 0;
  int token = ScanToken();
  if (sRecording != nullptr) Record(token);
  return token;
}

}  // namespace lex

using namespace lex;

uint64_t GcLex_ReplayedBlock(uint32_t* index) {
  if (!sMemoryActive || sLastReplayed == 0) return 0;
  *index = sLastReplayedIndex;
  return sLastReplayed;
}

bool GcLex_ReplayFrom(uint64_t block, uint32_t index) {
  if (sReplaying == nullptr || sReplaying->serial != block || sLastReplayed != block || index <= sLastReplayedIndex ||
      index >= sReplaying->count) {
    return false;
  }
  sReplayNext = index;
  return true;
}

int GcLex_ScanFrom(uint64_t block, uint32_t index) {
  if (!GcLex_ReplayFrom(block, index)) return GcLex_Scan();
  return ReplayNext();
}

LexMemoryCounts GcLex_MemoryCounts() { return sCounts; }
