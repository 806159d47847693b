// Window kit core: registration of the OS port and display driver, start-up,
// the nested kit lock, the per-thread context, colour conversion and the
// posted-call queue that the GUI thread's run drains.
#include <algorithm>
#include <array>
#include <cstddef>
#include <atomic>
#include <mutex>
#include <thread>

#include "platform/kit/GUI.h"
#include "platform/kit/KitPort.h"
#include "platform/kit/KitTest.h"
#include "platform/kit/kit_internal.h"
#include "platform/kit/wm_internal.h"

namespace {

// Two kinds of state live here: the port, driver, GUI thread id and call queue are shared between
// threads and atomic, while the drawing context is thread-local, so its setters affect just the
// calling thread. The expected order is to register port and driver, call GUI_Init on the thread
// that is to be the GUI thread, then call GUI_Exec there repeatedly. Other threads hand over work
// with GUI_PostCall, and GUI_Exec runs it before the window manager's own share.
std::atomic<const GUI_OS_PORT*> gPort{nullptr};
std::atomic<const GUI_DISPLAY_DRIVER*> gDriver{nullptr};
std::atomic<bool> gDisplayUp{false};
std::atomic<std::thread::id> gGuiThread{std::thread::id{}};
std::mutex gFallbackLock;  // the kit lock when the port has none

thread_local KitContext tContext;

// Bounded multi-producer queue (cells carry a sequence number, so producers
// never block and the GUI thread never waits).
struct PostCell {
  // For position pos, seq equal to pos means free, pos + 1 filled, and pos + capacity free for the
  // next lap. With a capacity of 8, position 3 goes through 3, 4 and 11, and position 11 masks to
  // the same cell.
  std::atomic<size_t> seq{0};
  void (*fn)(void*) = nullptr;
  void* arg = nullptr;
};
constexpr size_t kPostMask = GUI_POSTCALL_CAPACITY - 1;
static_assert((GUI_POSTCALL_CAPACITY & kPostMask) == 0, "capacity must be a power of two");
std::array<PostCell, GUI_POSTCALL_CAPACITY> gPostCells;
std::atomic<size_t> gPostHead{0};  // next slot to fill
std::atomic<size_t> gPostTail{0};  // next slot to run (GUI thread only)
std::atomic<long> gPostDropped{0};

// Resets cell by cell, so no other thread may post or take calls meanwhile.
void PostQueue_Init() {
  for (size_t i = 0; i < gPostCells.size(); ++i) {
    gPostCells[i].seq.store(i, std::memory_order_relaxed);
    gPostCells[i].fn = nullptr;
    gPostCells[i].arg = nullptr;
  }
  gPostHead.store(0, std::memory_order_relaxed);
  gPostTail.store(0, std::memory_order_release);
}

struct PostQueueInit {
  // Needed before the first posts: with every seq left at 0, position 1 would see 0 - 1 = -1 and
  // report a full queue.
  PostQueueInit() { PostQueue_Init(); }
} gPostQueueInit;

// One queued call, or false when the queue is empty.
bool PostQueue_Take(void (**fn)(void*), void** arg) {
  const size_t pos = gPostTail.load(std::memory_order_relaxed);
  PostCell& cell = gPostCells[pos & kPostMask];
  const size_t seq = cell.seq.load(std::memory_order_acquire);
  // Also the way out when a producer has claimed the cell but not yet filled it; a later run then
  // picks the call up.
  if (seq != pos + 1) return false;
  *fn = cell.fn;
  *arg = cell.arg;
  gPostTail.store(pos + 1, std::memory_order_relaxed);
  // Frees the cell, so it has to follow the copying of fn and arg; any earlier and a producer
  // could overwrite them.
  cell.seq.store(pos + GUI_POSTCALL_CAPACITY, std::memory_order_release);
  return true;
}

// Component scaling with rounding; the pair round-trips every index.
constexpr uint32_t To5(uint32_t c) { return (c * 31 + 127) / 255; }
constexpr uint32_t To6(uint32_t c) { return (c * 63 + 127) / 255; }
// The rounding makes the pair exact: 16 expands to 4095 / 31 = 132, and To5(132) = 4219 / 255 =
// 16.
constexpr uint32_t From5(uint32_t v) { return (v * 255 + 15) / 31; }
constexpr uint32_t From6(uint32_t v) { return (v * 255 + 31) / 63; }

}  // namespace

// The reference is to the calling thread's own context, so it must not be handed to another
// thread.
KitContext& Kit_Context() { return tContext; }

const GUI_OS_PORT* Kit_OsPort() { return gPort.load(std::memory_order_acquire); }

const GUI_DISPLAY_DRIVER* Kit_Display() {
  return gDisplayUp.load(std::memory_order_acquire) ? gDriver.load(std::memory_order_acquire) : nullptr;
}

GUI_RECT Kit_Intersect(const GUI_RECT& a, const GUI_RECT& b) {
  // Corners are inclusive. Rectangles that do not meet give an inverted result, such as 0..9 with
  // 20..29 giving x0 = 20 and x1 = 9, which the caller has to take as empty.
  return GUI_RECT{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

LCD_PIXELINDEX LCD_Color2Index(GUI_COLOR color) {
  const uint32_t r = color & 0xFF;
  const uint32_t g = (color >> 8) & 0xFF;
  const uint32_t b = (color >> 16) & 0xFF;
  // 0xC0C0C0 gives 23, 47 and 23, packed as 0xBDF7; LCD_Index2Color turns that into 0xBDBEBD, so a
  // colour may shift slightly on the way.
  return static_cast<LCD_PIXELINDEX>((To5(r) << 11) | (To6(g) << 5) | To5(b));
}

GUI_COLOR LCD_Index2Color(LCD_PIXELINDEX index) {
  const uint32_t r = From5((index >> 11) & 0x1F);
  const uint32_t g = From6((index >> 5) & 0x3F);
  const uint32_t b = From5(index & 0x1F);
  return r | (g << 8) | (b << 16);
}

void GUI_SetOsPort(const GUI_OS_PORT* port) { gPort.store(port, std::memory_order_release); }

void GUI_SetDisplayDriver(const GUI_DISPLAY_DRIVER* driver) {
  // Taken down first, so that Kit_Display reports none until GUI_Init has started the new driver.
  gDisplayUp.store(false, std::memory_order_release);
  gDriver.store(driver, std::memory_order_release);
}

int GUI_Init() {
  gGuiThread.store(std::this_thread::get_id(), std::memory_order_release);
  // Before the port's start hooks: no other thread uses the kit yet.
  Kit_WmInit();
  if (const GUI_OS_PORT* port = gPort.load(std::memory_order_acquire)) {
    if (port->Init) port->Init();
    if (port->InitOS) port->InitOS();
  }
  const GUI_DISPLAY_DRIVER* driver = gDriver.load(std::memory_order_acquire);
  // No driver, or one without Init, counts as a failure: the result is -1, though the window
  // manager and port hooks have already run.
  const int rc = (driver && driver->Init) ? driver->Init() : -1;
  gDisplayUp.store(driver && rc == 0, std::memory_order_release);
  if (driver && rc == 0 && driver->On) driver->On();
  return rc;
}

bool GUI_IsGuiThread() { return gGuiThread.load(std::memory_order_acquire) == std::this_thread::get_id(); }

void GUI_Lock() {
  // Only the outermost call takes the real lock. The depth is per thread, so a nested call does
  // not block on a lock its own thread holds.
  if (tContext.lockDepth++ > 0) return;
  const GUI_OS_PORT* port = gPort.load(std::memory_order_acquire);
  if (port && port->Lock) {
    port->Lock();
  } else {
    gFallbackLock.lock();
  }
}

void GUI_Unlock() {
  // An unlock without a matching lock is ignored, which keeps the depth from going below 0.
  if (tContext.lockDepth <= 0) return;
  if (--tContext.lockDepth > 0) return;
  // The port is looked up afresh, so it must not be changed while the lock is held, or a different
  // lock would be released than was taken.
  const GUI_OS_PORT* port = gPort.load(std::memory_order_acquire);
  if (port && port->Unlock) {
    port->Unlock();
  } else {
    gFallbackLock.unlock();
  }
}

int GUI_LockDepth() { return tContext.lockDepth; }

int GUI_PostCall(void (*fn)(void*), void* arg) {
  if (fn == nullptr) return -1;
  size_t pos = gPostHead.load(std::memory_order_relaxed);
  for (;;) {
    PostCell& cell = gPostCells[pos & kPostMask];
    const size_t seq = cell.seq.load(std::memory_order_acquire);
    // Signed, so the comparison survives wrap-around. With a capacity of 8, position 11 finding
    // seq 4 gives -7: the call from position 3 is still there and the queue is full. A positive
    // value means another producer has taken pos meanwhile.
    const auto diff = static_cast<std::ptrdiff_t>(seq - pos);
    if (diff == 0) {
      // On failure pos receives the current head, and the loop tries again with it.
      if (gPostHead.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
        cell.fn = fn;
        cell.arg = arg;
        // Release order makes fn and arg visible to the acquire load in PostQueue_Take.
        cell.seq.store(pos + 1, std::memory_order_release);
        return 0;
      }
    } else if (diff < 0) {
      gPostDropped.fetch_add(1, std::memory_order_relaxed);
      return -1;
    } else {
      pos = gPostHead.load(std::memory_order_relaxed);
    }
  }
}

long GUI_PostCallDropped() { return gPostDropped.load(std::memory_order_relaxed); }

int GUI_Exec() {
  if (!GUI_IsGuiThread()) return 0;
  // Calls posted while these run wait for the next run, so a call that posts
  // itself cannot keep the GUI thread here.
  const size_t end = gPostHead.load(std::memory_order_acquire);
  int done = 0;
  void (*fn)(void*) = nullptr;
  void* arg = nullptr;
  while (gPostTail.load(std::memory_order_relaxed) != end && PostQueue_Take(&fn, &arg)) {
    fn(arg);
    ++done;
  }
  return done + Kit_WmExec();
}

void GUI_KitReset() {
  // Windows and memory devices go first, while the port and its lock are still registered.
  Kit_WmReset();
  Kit_MemDevDeleteAll();
  gGuiThread.store(std::thread::id{}, std::memory_order_release);
  gPort.store(nullptr, std::memory_order_release);
  gDriver.store(nullptr, std::memory_order_release);
  gDisplayUp.store(false, std::memory_order_release);
  PostQueue_Init();
  gPostDropped.store(0, std::memory_order_relaxed);
  // This resets lockDepth too, so the caller must not hold the kit lock. Other threads keep their
  // contexts.
  tContext = KitContext{};
}

// ---- Context setters: thread-local state only, no lock.

GUI_COLOR GUI_SetColor(GUI_COLOR color) {
  const GUI_COLOR old = tContext.fg;
  // Only 24 bits are kept, so GUI_INVALID_COLOR given here becomes plain white, 0xFFFFFF.
  tContext.fg = color & 0xFFFFFF;
  tContext.fgIndex = LCD_Color2Index(color);
  return old;
}
GUI_COLOR GUI_GetColor() { return tContext.fg; }

GUI_COLOR GUI_SetBkColor(GUI_COLOR color) {
  const GUI_COLOR old = tContext.bk;
  tContext.bk = color & 0xFFFFFF;
  tContext.bkIndex = LCD_Color2Index(color);
  return old;
}
GUI_COLOR GUI_GetBkColor() { return tContext.bk; }

int GUI_SetPenSize(int size) {
  const int old = tContext.penSize;
  // Out-of-range sizes are moved to the nearest limit: 0 becomes 1 and 100 becomes 64.
  tContext.penSize = std::clamp(size, 1, 64);
  return old;
}
int GUI_GetPenSize() { return tContext.penSize; }

int GUI_SetDrawMode(int mode) {
  const int old = tContext.drawMode;
  tContext.drawMode = mode & 3;
  return old;
}
int GUI_GetDrawMode() { return tContext.drawMode; }

void GUI_SetOrigin(int x, int y) {
  tContext.originX = x;
  tContext.originY = y;
}
void GUI_GetOrigin(int* x, int* y) {
  if (x) *x = tContext.originX;
  if (y) *y = tContext.originY;
}

void GUI_SetClipRect(const GUI_RECT* rect) {
  tContext.hasClip = rect != nullptr;
  // Copied, so the caller's rectangle may be a local; null just clears hasClip and leaves the old
  // values unused.
  if (rect) tContext.clip = *rect;
}

const GUI_FONT* GUI_SetFont(const GUI_FONT* font) {
  const GUI_FONT* old = tContext.font;
  tContext.font = font;
  return old;
}
const GUI_FONT* GUI_GetFont() { return tContext.font; }

int GUI_SetTextAlign(int align) {
  const int old = tContext.textAlign;
  tContext.textAlign = align;
  return old;
}
int GUI_GetTextAlign() { return tContext.textAlign; }

int LCD_GetDrawMode() { return tContext.drawMode & 3; }
LCD_PIXELINDEX LCD_GetColorIndex() { return tContext.fgIndex; }
