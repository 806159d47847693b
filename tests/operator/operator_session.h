// The operator scenarios' session: the real controller `parse` started by
// the real `watchdog` in a temporary sandbox, prepared exactly as ./run
// prepares its own (tools/run_sandbox.sh), and driven only as an operator
// drives it through the viewer: PC keys into the keyboard FIFO (the input
// events fbview writes) and panel records into the card's panel FIFO
// (panel keys, handwheel counts, the selector). What the session checks is
// what the operator and the machine see: the ring lines the controller
// mirrors to its output, the simulated card's state file "sim/card" (axis
// positions in pulses, status word, FIFO level, output word) and the
// framebuffer.
//
// Every wait is bounded and polls for the event it names (a ring line, a
// card state, a screen crop); a key or panel record is paced by a short gap
// so the key thread and the card take them in order.
//
// A scenario file holds one test suite that shares one session among its
// tests (OperatorScenario below): one controller start per file.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/kit/KitTest.h"

using namespace std::chrono_literals;

// PC keys (Linux input-event codes) as ui/key_maps.cpp maps them.
namespace pckey {
inline constexpr int kEsc = 1;
inline constexpr int kTab = 15;  // next screen
inline constexpr int kEnter = 28;
inline constexpr int kStop = 29;  // Left Ctrl
inline constexpr int kPause = 43;  // Backslash
inline constexpr int kF1 = 59, kF2 = 60, kF3 = 61, kF4 = 62, kF5 = 63, kF6 = 64;
inline constexpr int kCycleStart = 70;  // Scroll Lock
inline constexpr int kUp = 103;
inline constexpr int kDown = 108;
// The keys that type text of lower-case letters, digits, "." and "-" (US
// layout, unshifted), in its order; other characters are left out.
std::vector<int> TextKeys(std::string_view text);
}  // namespace pckey

// The simulated card as "sim/card" shows it.
struct CardState {
  int64_t timeUs = 0;
  int64_t monoUs = 0;            // CLOCK_MONOTONIC (steady_clock) of the controller's look at the card
  std::array<int32_t, 5> pos{};  // pulses
  uint32_t status = 0;           // read register 0: bit 0 running, bit 9 end record taken
  uint32_t fifo = 0;             // records not yet begun
  uint32_t outputs = 0;          // output word (read 25/26): bit n-1 = output n
  bool Running() const { return (status & 1u) != 0; }
};

// One screen area of the 1024 x 600 framebuffer.
struct ScreenRect {
  int x, y, w, h;
};

struct SessionOptions {
  // Runs on the prepared sandbox (its root folder) before the watchdog
  // starts: programs into "/local", files removed or changed.
  std::function<void(const std::string& root)> prepare;
  // A USB disk plugged in as ./run plugs one (sandbox_plug_usb): the folder
  // UsbPath(""), made empty before `prepare` runs.
  bool usb = false;
};

class OperatorSession {
 public:
  OperatorSession() = default;
  OperatorSession(const OperatorSession&) = delete;
  OperatorSession& operator=(const OperatorSession&) = delete;
  ~OperatorSession() { Stop(); }

  // Prepares the sandbox, starts the watchdog and waits (at most 60 s) for
  // the controller's first ring line and its framebuffer. "" on success,
  // else what went wrong.
  std::string Start(const SessionOptions& options = {});
  // The watchdog's process group, then whatever holds the controller's lock
  // (SIGTERM, SIGKILL after 5 s); the sandbox is removed unless
  // CNC_KEEP_SANDBOX is set. Safe to call twice. A test process that ends
  // without it (killed, crashed) leaves the same to the session's reaper.
  // Start names and kills watchdogs and controllers of earlier sessions
  // whose test process is gone, and refuses a sandbox whose lock is held.
  void Stop();

  const std::string& Root() const { return root_; }
  std::string Path(const std::string& target) const { return root_ + target; }
  // The host folder of the plugged-in USB disk ("/udisk-sda1" on the board).
  std::string UsbPath(const std::string& rel) const { return work_ + "/usb" + rel; }

  // ---- input, as the viewer sends it ----
  bool KeyDown(int code);
  bool KeyUp(int code);
  // Press, hold 100 ms, release; waits until the controller has read the
  // release (false when it has not within 10 s), then a gap.
  bool Key(int code);
  // Waits until the controller's key thread has read every key event
  // written to the keyboard FIFO; false when it has not within the limit.
  bool KeysRead(std::chrono::milliseconds limit = 10s) const;
  bool Keys(std::initializer_list<int> codes);
  // Panel key number 0..79 (the matrix panel of the shipped settings).
  bool PanelKey(int key, bool down);
  bool PanelPress(int key);  // down, held 250 ms, up
  bool Wheel(int counts);    // handwheel counts (one notch is one count)
  // Selector: axis 0 OFF, 1..5 X..B; step 0..2 (x1, x10, x100).
  bool Selector(int axis, int step);
  bool ExtInput(int input, bool active);
  // The supply fails: the card's power-fail signal with this state of its
  // register 244 (the controller saves positions and counters in the EEPROM)
  // and the card loses its counters with the power.
  bool SupplyFails(uint16_t state = 0);
  // The controller's process (the holder of its lock), -1 when none runs;
  // KillController ends it with SIGKILL and waits (5 s at most) for its end.
  pid_t ControllerPid() const;
  bool KillController();

  // ---- the ring lines (the controller's operator messages) ----
  // Number of ring lines so far: a mark to wait for lines after it.
  size_t RingMark() const;
  std::vector<std::string> RingLines(size_t from = 0) const;
  // Waits for a ring line after `from` holding `text`; the line, or nothing.
  std::optional<std::string> WaitRing(const std::string& text, std::chrono::milliseconds limit, size_t from = 0) const;
  bool HasRing(const std::string& text, size_t from = 0) const;
  // The controller's whole output so far (for failure messages).
  std::string OutputTail(size_t lines = 40) const;
  // Starts of the controller seen so far (the watchdog restarts a crashed one).
  int ControllerStarts() const;

  // ---- the card ----
  // The state file as it stands: the controller's last written look, which
  // may have been made long before (its writer has no real-time policy and
  // can be held up between the look and the write).
  std::optional<CardState> Card() const;
  // Waits until pred holds for a look made after the call; the state, or
  // nothing. A look from before (a state file written late) never counts,
  // so what happened before the call, a run's end line say, is in it.
  std::optional<CardState> WaitCard(const std::function<bool(const CardState&)>& pred,
                                    std::chrono::milliseconds limit) const;
  // A look made after the call (at most 5 s away), or nothing.
  std::optional<CardState> CardNow() const;
  // Waits until no axis has moved for `still` (the card's time) in looks
  // made after the call; the state.
  std::optional<CardState> WaitStill(std::chrono::milliseconds still, std::chrono::milliseconds limit) const;

  // ---- the screen ----
  std::optional<KitImage> Screen(const ScreenRect& r) const;
  // Waits until the crop equals tests/golden/<golden>.png; "" or why not.
  // With KIT_UPDATE_GOLDEN=1 the golden is taken once the crop held still
  // for 0.5 s, or once `accept` says the crop is the one wanted.
  std::string WaitScreen(const ScreenRect& r, const std::string& golden, std::chrono::milliseconds limit,
                         const std::function<bool(const KitImage&)>& accept = nullptr) const;
  // True when the crop equals the golden now (never rewrites it).
  bool ScreenEquals(const ScreenRect& r, const std::string& golden) const;
  // Waits until the crop differs from `before`.
  bool WaitScreenChange(const ScreenRect& r, const KitImage& before, std::chrono::milliseconds limit) const;
  bool SaveScreen(const std::string& pngPath) const;

  // ---- files ----
  // Copies text into "/local/<name>" (the file manager's folder).
  bool PutProgram(const std::string& name, const std::string& text) const;
  // The file manager's row of "<folder>/<name>" (as tools/run_sandbox.sh
  // counts it), and the number of rows; the folder is a board path.
  int ListedRow(const std::string& name, const std::string& folder = "/local") const;
  int ListedRows(const std::string& folder = "/local") const;
  // On the file manager's listing of the folder: Up to the first row, Down
  // to the row of `name`; false when it is not listed.
  bool SelectListedRow(const std::string& name, const std::string& folder = "/local");
  // Tab to the file manager, once its title shows its row (SelectListedRow),
  // Enter to open it;
  // waits for its "Program selected" line. The production screen shows
  // after the open.
  bool OpenProgram(const std::string& name, std::chrono::milliseconds limit = 15s);

 private:
  // The reaper (tests/operator/session_reaper.cpp) with its pipe: it kills
  // the watchdog's group when this process ends without Stop.
  bool StartReaper();
  bool WriteFifo(const std::string& target, const void* data, size_t size) const;
  bool Panel(uint8_t kind, uint8_t index, int16_t value);

  std::string work_;
  std::string root_;
  std::string log_;
  pid_t watchdog_ = -1;
  pid_t reaper_ = -1;
  int reaperPipe_ = -1;  // the write end; closed by Stop, or by this process's end
};

// The processes of a sandbox: those whose command line names its folder
// (the watchdog, the shell it starts the controller through, the
// controller, the reaper) or whose working folder lies inside it.
std::vector<pid_t> SandboxProcesses(const std::string& root);

// A scenario file's fixture: one session for all its tests, started before
// the first. A file that needs a changed sandbox overrides Options().
// When the start fails every test of the file fails with the reason.
class OperatorScenario : public ::testing::Test {
 protected:
  static OperatorSession& S() { return *session_; }
  // A file whose scenarios need a changed sandbox defines its own
  // SetUpTestSuite calling StartSession with its options.
  static void SetUpTestSuite() { StartSession(); }
  static void StartSession(const SessionOptions& options = {});
  static void TearDownTestSuite();
  void SetUp() override;

  static OperatorSession* session_;
  static std::string startError_;
};

// Positions in pulses of the shipped settings (1000 pulses per mm on X, Y, Z).
inline constexpr int32_t kPulsesPerMm = 1000;
