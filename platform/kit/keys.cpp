// The kit's stored keys and pointer state. Keys come from the key thread, the
// real-time Modbus threads and the GUI thread itself, so the queue is
// lock-free: each of its eight cells is one 64-bit word holding a sequence
// number and the key, and every change of a cell (fill, take, replace) is one
// compare-and-swap on that word. Only the GUI thread takes keys out.
#include <array>
#include <atomic>
#include <cstdint>

#include "platform/kit/WM.h"
#include "platform/kit/wm_internal.h"

namespace {

constexpr uint64_t kCells = GUI_KEY_QUEUE_CAPACITY;
static_assert((kCells & (kCells - 1)) == 0, "capacity must be a power of two");

// Cell word: sequence (high 32 bits) and key (low 32: code in 24 bits, state
// in the top 8). Sequence pos means free for the writer of position pos,
// pos + 1 filled for the reader of position pos.
std::array<std::atomic<uint64_t>, kCells> gCells;
std::atomic<uint64_t> gHead{0};  // next position to fill
std::atomic<uint64_t> gTail{0};  // next position to take (GUI thread)
std::atomic<long> gDropped{0};
static_assert(std::atomic<uint64_t>::is_always_lock_free, "the key queue needs lock-free 64-bit words");

GUI_PID_STATE gPointer{};  // under the kit lock

uint32_t Seq(uint64_t word) { return static_cast<uint32_t>(word >> 32); }
uint32_t Payload(uint64_t word) { return static_cast<uint32_t>(word); }
uint64_t Word(uint64_t seq, uint32_t payload) { return (seq << 32) | payload; }
uint32_t Pack(int key, int state) {
  return (static_cast<uint32_t>(key) & 0xFFFFFFu) | (static_cast<uint32_t>(state) << 24);
}
int KeyOf(uint32_t payload) {
  // Codes are 24 bits; a negative code keeps its sign.
  const auto code = static_cast<int32_t>(payload << 8) >> 8;
  return code;
}
int StateOf(uint32_t payload) { return static_cast<int>(payload >> 24); }

void InitCells() {
  for (uint64_t i = 0; i < kCells; ++i) gCells[i].store(Word(i, 0), std::memory_order_relaxed);
  gHead.store(0, std::memory_order_relaxed);
  gTail.store(0, std::memory_order_release);
}

struct CellsInit {
  CellsInit() { InitCells(); }
} gCellsInit;

bool Filled(uint64_t word, uint64_t pos) { return Seq(word) == static_cast<uint32_t>(pos + 1); }

// True when the newest pending key is a repeat of `key` (confirmed pending by
// a swap with itself, so the repeat being stored is not lost in between).
bool NewestIsRepeatOf(uint32_t payload) {
  const uint64_t head = gHead.load(std::memory_order_acquire);
  if (head == gTail.load(std::memory_order_acquire)) return false;
  const uint64_t pos = head - 1;
  auto& cell = gCells[pos & (kCells - 1)];
  uint64_t word = cell.load(std::memory_order_acquire);
  if (!Filled(word, pos) || Payload(word) != payload) return false;
  return cell.compare_exchange_strong(word, word, std::memory_order_acq_rel);
}

// A release in a full queue takes the place of the newest pending press or
// repeat. False when none could be found.
bool ReplaceNewestPress(uint32_t payload) {
  const uint64_t tail = gTail.load(std::memory_order_acquire);
  const uint64_t head = gHead.load(std::memory_order_acquire);
  for (uint64_t pos = head; pos-- > tail;) {
    auto& cell = gCells[pos & (kCells - 1)];
    uint64_t word = cell.load(std::memory_order_acquire);
    if (!Filled(word, pos) || StateOf(Payload(word)) == 0) continue;
    if (cell.compare_exchange_strong(word, Word(pos + 1, payload), std::memory_order_acq_rel)) return true;
  }
  return false;
}

// A queue full of releases already holding this key's release: the new one
// says nothing more (confirmed pending by a swap with itself).
bool PendingEqual(uint32_t payload) {
  const uint64_t tail = gTail.load(std::memory_order_acquire);
  const uint64_t head = gHead.load(std::memory_order_acquire);
  for (uint64_t pos = tail; pos < head; ++pos) {
    auto& cell = gCells[pos & (kCells - 1)];
    uint64_t word = cell.load(std::memory_order_acquire);
    if (Filled(word, pos) && Payload(word) == payload &&
        cell.compare_exchange_strong(word, word, std::memory_order_acq_rel)) {
      return true;
    }
  }
  return false;
}

enum class Push { Stored, Full };

Push TryPush(uint32_t payload) {
  uint64_t pos = gHead.load(std::memory_order_relaxed);
  for (;;) {
    auto& cell = gCells[pos & (kCells - 1)];
    const uint64_t word = cell.load(std::memory_order_acquire);
    const auto diff = static_cast<int32_t>(Seq(word) - static_cast<uint32_t>(pos));
    if (diff == 0) {
      if (gHead.compare_exchange_weak(pos, pos + 1, std::memory_order_acq_rel)) {
        cell.store(Word(pos + 1, payload), std::memory_order_release);
        return Push::Stored;
      }
    } else if (diff < 0) {
      return Push::Full;
    } else {
      pos = gHead.load(std::memory_order_relaxed);
    }
  }
}

}  // namespace

void GUI_StoreKeyMsg(int key, int pressed) {
  const int state = pressed <= 0 ? 0 : (pressed == 1 ? 1 : 2);
  const uint32_t payload = Pack(key, state);
  if (state == 2 && NewestIsRepeatOf(payload)) return;
  // Bounded retries: each failed round means another thread changed the
  // queue (stored, took or replaced a key), so the loop is lock-free.
  for (int round = 0; round < 64; ++round) {
    if (TryPush(payload) == Push::Stored) return;
    if (state != 0) break;
    if (ReplaceNewestPress(payload) || PendingEqual(payload)) return;
  }
  gDropped.fetch_add(1, std::memory_order_relaxed);
}

long GUI_KeyDropped() { return gDropped.load(std::memory_order_relaxed); }

int GUI_KeyPending() { return Kit_KeyPending(); }

bool Kit_KeyTake(WM_KEY_INFO* key) {
  const uint64_t pos = gTail.load(std::memory_order_relaxed);
  auto& cell = gCells[pos & (kCells - 1)];
  uint64_t word = cell.load(std::memory_order_acquire);
  // A producer may replace the key between the load and the swap: retry with
  // what it wrote.
  do {
    if (!Filled(word, pos)) return false;
  } while (!cell.compare_exchange_weak(word, Word(pos + kCells, 0), std::memory_order_acq_rel));
  gTail.store(pos + 1, std::memory_order_release);
  key->Key = KeyOf(Payload(word));
  key->PressedCnt = StateOf(Payload(word));
  return true;
}

int Kit_KeyPending() {
  const uint64_t tail = gTail.load(std::memory_order_acquire);
  int n = 0;
  for (uint64_t pos = tail; pos < tail + kCells; ++pos) {
    if (!Filled(gCells[pos & (kCells - 1)].load(std::memory_order_acquire), pos)) break;
    ++n;
  }
  return n;
}

void Kit_KeyReset() {
  InitCells();
  gDropped.store(0, std::memory_order_relaxed);
  gPointer = GUI_PID_STATE{};
}

void GUI_MOUSE_StoreState(const GUI_PID_STATE* state) {
  if (state == nullptr) return;
  KitLock lock;
  gPointer = *state;
}

void GUI_PID_GetState(GUI_PID_STATE* state) {
  if (state == nullptr) return;
  KitLock lock;
  *state = gPointer;
}
