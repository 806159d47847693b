// The simulated card's panel channel: record checks, the mapping onto the
// panel entry points and the FIFO drain (see sim_panel_channel.h).
#include "platform/sim_panel_channel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/paths.h"
#include "platform/sim_card.h"
#include "platform/sim_io.h"
#include "platform/sim_panel.h"

namespace {

// Feeds panel records from a FIFO into the simulated card. Once the channel is open, the card's
// input pump calls Drain, which gathers bytes into whole records, decodes them and hands each to
// SimCard_PanelApply; that checks the record and calls the matching entry point. Tests can call
// SimCard_PanelApply directly and skip the FIFO. The gDraining flag guards the partial record and
// also lets the close wait for a running drain, while the counters are atomics.
constexpr uint32_t REG_AUX_INPUTS = 27;

std::atomic<long> gApplied{0};
std::atomic<long> gDropped{0};
std::atomic<long> gDriverKeysLost{0};

std::atomic<int> gFd{-1};
// Held by the one drain in progress; a drain that finds it taken (another
// thread, or a SIGIO handler interrupting a drain) leaves the FIFO alone.
std::atomic<bool> gDraining{false};
// Bytes of an unfinished record stay here between drains, so a writer may deliver one in pieces.
PanelBytes gPartial{};   // guarded by gDraining
size_t gPartialLen = 0;  // guarded by gDraining

// One line with write(2): the drain may run in a signal handler, where stdio
// could deadlock on its own lock.
void LogDropped(const PanelRecord& r) {
  char line[128];
  char* p = line;
  char* const end = line + sizeof line;
  auto text = [&](std::string_view s) {
    for (char c : s) {
      if (p < end) *p++ = c;
    }
  };
  // On lack of space to_chars returns end, so a long line is cut short instead of running past the
  // buffer.
  auto num = [&](long v) { p = std::to_chars(p, end, v).ptr; };
  text("sim panel: bad record dropped (kind ");
  num(r.kind);
  text(", index ");
  num(r.index);
  text(", value ");
  num(r.value);
  text(", reserved ");
  num(static_cast<long>(r.reserved));
  text(")\n");
  (void)!::write(STDOUT_FILENO, line, static_cast<size_t>(p - line));
}

bool IsSwitch(int16_t value) { return value == 0 || value == 1; }

void SetAuxInput(int index, bool active) {
  const auto bit = static_cast<uint16_t>(1u << index);
  // The setter takes the whole word, so the current one is read first to keep the other inputs as
  // they are.
  const uint16_t now = SimCard_ReadSpaceReg(-1, REG_AUX_INPUTS);
  SimIo_SetAuxInputs(active ? static_cast<uint16_t>(now | bit) : static_cast<uint16_t>(now & ~bit));
}

// Reads what the FIFO holds and applies every whole record.
void Drain() {
  // Returns at once instead of waiting: a signal handler that interrupted the holder on the same
  // thread would otherwise spin forever.
  if (gDraining.exchange(true, std::memory_order_acquire)) return;
  const int fd = gFd.load(std::memory_order_acquire);
  while (fd >= 0) {
    // Asks only for what the current record lacks, so bytes of the next one are never mixed in. If
    // 5 bytes have arrived, the next read asks for 3.
    const ssize_t n = ::read(fd, gPartial.data() + gPartialLen, PANEL_RECORD_BYTES - gPartialLen);
    if (n < 0 && errno == EINTR) continue;
    // An empty non-blocking FIFO ends the drain here with an error result; a partial record keeps
    // its length for the next call.
    if (n <= 0) break;
    gPartialLen += static_cast<size_t>(n);
    if (gPartialLen < PANEL_RECORD_BYTES) continue;
    gPartialLen = 0;
    SimCard_PanelApply(PanelRecord_Decode(gPartial));
  }
  gDraining.store(false, std::memory_order_release);
}

}  // namespace

bool PanelRecord_Valid(const PanelRecord& r) {
  if (r.reserved != 0) return false;
  switch (r.kind) {
    case PANEL_KIND_MATRIX_KEY:
      return r.index < PANEL_MATRIX_KEYS && IsSwitch(r.value);
    case PANEL_KIND_DRIVER_KEY:
      // The limit of 127 leaves bit 7 of the key byte free for the down state.
      return r.index >= 1 && r.index <= PANEL_DRIVER_INDEX_MAX && IsSwitch(r.value);
    case PANEL_KIND_EXT_INPUT:
      return r.index < PANEL_EXT_INPUTS && IsSwitch(r.value);
    case PANEL_KIND_HANDWHEEL:
    case PANEL_KIND_SELECTOR:
    case PANEL_KIND_SUPPLY_FAIL:
      // The value is not checked for these kinds, as its full 16 bits carry meaning.
      return r.index == 0;
    default:
      return false;
  }
}

bool SimCard_PanelApply(const PanelRecord& r) {
  if (!PanelRecord_Valid(r)) {
    gDropped.fetch_add(1, std::memory_order_relaxed);
    LogDropped(r);
    return false;
  }
  switch (r.kind) {
    case PANEL_KIND_MATRIX_KEY:
      SimPanel_SetKey(r.index, r.value == 1);
      break;
    case PANEL_KIND_DRIVER_KEY:
      // Key 5 down becomes 1 << 7 | 5 = 133. A key lost to a full queue is counted as lost, yet
      // the record still counts as applied.
      if (!SimCard_PushDriverKey(static_cast<uint32_t>(r.value << 7 | r.index))) {
        gDriverKeysLost.fetch_add(1, std::memory_order_relaxed);
      }
      break;
    case PANEL_KIND_EXT_INPUT:
      SetAuxInput(r.index, r.value == 1);
      break;
    case PANEL_KIND_HANDWHEEL:
      SimPanel_TurnHandwheel(r.value);
      SimCard_AddEncoderDelta(r.value);
      break;
    case PANEL_KIND_SELECTOR:
      // The cast restores the unsigned word: a record value of -1 is 0xFFFF.
      SimIo_SetHandwheelSelect(static_cast<uint16_t>(r.value));
      break;
    default:  // PANEL_KIND_SUPPLY_FAIL
      SimCard_InjectPowerFail(static_cast<uint16_t>(r.value));
      break;
  }
  gApplied.fetch_add(1, std::memory_order_relaxed);
  return true;
}

PanelChannelCounts SimCard_PanelCounts() {
  return PanelChannelCounts{gApplied.load(), gDropped.load(), gDriverKeysLost.load()};
}

void SimCard_ResetPanelCounts() {
  gApplied = 0;
  gDropped = 0;
  gDriverKeysLost = 0;
}

int SimCard_OpenPanelChannel() {
  // Closing first releases the descriptor of an earlier open, so opening twice does not leak it.
  SimCard_ClosePanelChannel();
  const std::string path = Path_Map(PANEL_FIFO_PATH);
  struct stat st {};
  // An existing path is accepted only if it is a FIFO; a regular file of that name makes the open
  // fail.
  if (::mkfifo(path.c_str(), 0600) != 0 && !(errno == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode))) {
    std::printf("sim panel: cannot make the FIFO %s (%s)\n", path.c_str(), std::strerror(errno));
    return -1;
  }
  const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    std::printf("sim panel: cannot open the FIFO %s (%s)\n", path.c_str(), std::strerror(errno));
    return -1;
  }
  // Published before the pump is registered, so the first drain already finds the descriptor.
  gFd.store(fd, std::memory_order_release);
  SimCard_SetInputPump(Drain);
  return 0;
}

void SimCard_ClosePanelChannel() {
  // The order matters: the pump is unhooked first, then the flag is taken and held while the
  // descriptor closes, so no drain can read from a closed or reused descriptor. On a channel that
  // was never opened, only the close itself is skipped.
  SimCard_SetInputPump(nullptr);
  // Wait out a drain in progress before the descriptor goes.
  while (gDraining.exchange(true, std::memory_order_acquire)) {
  }
  const int fd = gFd.exchange(-1, std::memory_order_acq_rel);
  if (fd >= 0) ::close(fd);
  gPartialLen = 0;
  gDraining.store(false, std::memory_order_release);
}
