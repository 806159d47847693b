// The operator message ring (see msg_ring.h).
#include "core/machine/msg_ring.h"

#include <climits>
#include <cstring>
#include <mutex>

#include "interp/parse/lang_texts.h"
#include "platform/fmt.h"

std::array<MsgEntry, MSG_RING_SIZE> gMsgRing{};
std::atomic<int> gMsgCount{0};

namespace {

// Two threads appending at once would otherwise take the same slot and one
// line would be lost; the lock covers slot choice, copy and count.
std::mutex gRingMutex;

std::atomic<MsgClockHook> gClockHook{nullptr};

size_t SlotOf(int count) { return static_cast<size_t>(count % MSG_RING_SIZE); }

}  // namespace

void Msg_SetClockHook(MsgClockHook copyClock) { gClockHook = copyClock; }

void Msg_Append(int timed, const char* text) { Msg_AppendMarked(timed, text, 0); }

void Msg_AppendMarked(int timed, const char* text, int kind) {
  if (!text) return;
  size_t len = strnlen(text, MSG_TEXT_MAX + 1);
  if (len == 0 || len > static_cast<size_t>(MSG_TEXT_MAX)) return;

  char source[MSG_SOURCE_SIZE];
  if (timed) {
    char clock[CLOCK_TEXT_SIZE] = {};
    if (const MsgClockHook copy = gClockHook.load(); copy != nullptr) copy(clock);
    Fmt_CopyTo(source, sizeof source, clock);
  } else {
    Fmt_CopyTo(source, sizeof source, Lang_Text(MSG_UNTIMED_SOURCE_TEXT));  // cut to 59
  }

  std::lock_guard<std::mutex> lock(gRingMutex);
  int count = gMsgCount.load(std::memory_order_relaxed);
  MsgEntry& e = gMsgRing[SlotOf(count)];
  e.kind = static_cast<uint8_t>(kind & 0xFF);
  std::memcpy(e.source, source, sizeof source);
  std::memcpy(e.text, text, len);
  e.text[len] = '\0';
  // After 2^31 lines the count steps back by whole turns of the ring, so the
  // slot order stays and the word never overflows.
  if (count == INT_MAX) count -= MSG_RING_SIZE * (INT_MAX / MSG_RING_SIZE - 1);
  gMsgCount.store(count + 1, std::memory_order_release);
}

void Msg_SetLastKind(int kind) {
  std::lock_guard<std::mutex> lock(gRingMutex);
  int count = gMsgCount.load(std::memory_order_relaxed);
  if (count <= 0) return;
  gMsgRing[SlotOf(count - 1)].kind = static_cast<uint8_t>(kind & 0xFF);
}

int Msg_Snapshot(std::array<MsgEntry, MSG_RING_SIZE>& out) {
  std::lock_guard<std::mutex> lock(gRingMutex);
  out = gMsgRing;
  return gMsgCount.load(std::memory_order_relaxed);
}
