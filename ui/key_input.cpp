// The key input thread (see key_input.h). The state below is the thread's
// own: only the key thread (or a test in its place) touches it.
#include "ui/key_input.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/control/panel_scan.h"
#include "core/machine/machine_state.h"
#include "core/motion/axis_regs.h"
#include "core/motion/motion_device.h"
#include "core/periph/code_reader.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/paths.h"
#include "platform/threads.h"
#include "ui/app_main.h"
#include "ui/event_device.h"
#include "ui/input.h"
#include "ui/kit_keys.h"
#include "ui/popup.h"

std::atomic<int> gInputMode{INPUT_MODE_PANEL};
std::array<std::atomic<int>, EXT_KEY_INPUTS> gExtKeyLast{};
std::atomic<int> gKeyThreadQuit{0};

const std::array<PanelKeyPair, PANEL_KEY_PAIRS> gPanelKeyPairs = {{
    {1, 72},   {2, 29},   {3, 37},   {4, 45},   {5, 75},   {6, 28},   {7, 36},   {8, 44},
    {9, 24},   {10, 32},  {11, 40},  {12, 64},  {13, 77},  {14, 7},   {15, 23},  {16, 73},
    {17, 54},  {18, 0},   {19, 8},   {20, 16},  {21, 63},  {22, 71},  {23, 80},  {24, 69},
    {29, 62},  {30, 70},  {31, 78},  {32, 55},  {33, 74},  {34, 51},  {35, 26},  {36, 27},
    {37, 58},  {38, 59},  {39, 34},  {40, 35},  {41, 75},  {42, 67},  {43, 42},  {44, 43},
    {108, 108}, {109, 109}, {110, 110}, {111, 111}, {112, 112}, {113, 113}, {114, 114}, {115, 115},
}};

namespace {

constexpr int KEY_THREAD_PRIORITY = 90;
constexpr int64_t KEY_PERIOD_US = 80000;
constexpr int PANEL_BYTE_PRESSED = 0x80;
constexpr int PANEL_BYTE_INDEX = 0x7F;
// A held driver-panel or external key repeats in the 21st period after its
// press, then every second period.
constexpr int FIRST_REPEAT_COUNT = 20;

constexpr const char* kCodeReaderPath = "/dev/input/event1";

// An event device: not open, open failed (not retried while the path
// exists), or open. Aux out 3 shows that a keyboard is open.
enum class DeviceState { NotOpen, Failed, Open };
struct EventDevice {
  const char* path;
  DeviceState state = DeviceState::NotOpen;
  int fd = -1;
};

struct KeyThreadState {
  std::array<EventDevice, 5> devices{{{kCodeReaderPath}, {"/dev/input/event3"}, {"/dev/input/event4"},
                                      {"/dev/input/event5"}, {"/dev/input/event6"}}};
  int raw = 0;
  int state = KEY_STATE_RELEASE;
  bool haveKey = false;
  bool held = false;  // a driver-panel or external key is down
  int repeatCount = 0;
  // The last input event seen, shared by all devices, drops repeated events.
  int lastCode = 0;
  int lastValue = 0;
};

KeyThreadState gKeys;

bool PathExists(const std::string& hostPath) {
  struct stat st {};
  return ::stat(hostPath.c_str(), &st) == 0;
}

void PrintOpened(const char* format, const char* targetPath, int fd) {
  std::printf(format, targetPath, fd);
  std::fflush(stdout);
}

void OpenDevice(EventDevice& d, const std::string& hostPath, const char* format) {
  const int fd = ::open(hostPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    d.state = DeviceState::Failed;
    return;
  }
  d.state = DeviceState::Open;
  d.fd = fd;
  PrintOpened(format, d.path, fd);
}

void CloseDevice(EventDevice& d) {
  if (d.state == DeviceState::Open) ::close(d.fd);
  d.state = DeviceState::NotOpen;
  d.fd = -1;
}

// Reads whole events until none is waiting. The first key event that differs
// from the last one seen ends the reading, so a burst drains one key per
// period and the kernel's repeats of one key collapse into one delivery.
void ReadEvents(KeyThreadState& s, int fd) {
  bool readAny = false, candidate = false;
  int lastCode = 0, lastValue = 0, code = 0, value = 0;
  InputEvent ev{};
  while (EventDevice_Read(fd, ev)) {
    readAny = true;
    lastCode = ev.code;
    lastValue = ev.value;
    // A code above the raw field would read as a panel key: skipped.
    if (ev.type != INPUT_EV_KEY || ev.code > KEY_EVENT_CODE_MAX) continue;
    candidate = true;
    code = ev.code;
    value = ev.value;
    if (code != s.lastCode || value != s.lastValue) break;
  }
  if (readAny) {
    s.lastCode = lastCode;
    s.lastValue = lastValue;
  }
  if (candidate) {
    s.state = value;
    s.raw = code | KEY_EVENT_FLAG;
    s.haveKey = true;
  }
}

// Mode 1: follows the five devices as they come and go and reads the open
// ones; a later device's key replaces an earlier one's in the same period.
// While the GUI thread has not yet taken every key stored before, the
// devices are left unread: their events wait in the device, however long
// the GUI thread is held up, where a full key queue would drop a press.
// The next key is then mapped by the screen and pop-up the keys before it
// have left: the GUI thread takes a press and its release in two passes,
// so a screen's request made for the press has been acted on by the time
// the release is taken.
void PollEventDevices(KeyThreadState& s) {
  const bool guiTookAll = GUI_KeyPending() == 0;
  bool anyOpen = false;
  for (EventDevice& d : s.devices) {
    const std::string hostPath = Path_Map(d.path);
    if (!PathExists(hostPath)) {
      CloseDevice(d);
      continue;
    }
    if (d.state == DeviceState::NotOpen) {
      const bool codeReader = &d == &s.devices.front();
      OpenDevice(d, hostPath, codeReader ? "open %s success2,fd is %d\n" : "open %s success,fd is %d\n");
    }
    if (d.state == DeviceState::Open) {
      if (guiTookAll) ReadEvents(s, d.fd);
      anyOpen = true;
    }
  }
  Io_SetAuxOut3(anyOpen ? 1 : 0);
}

// Mode 2: keeps gCodeReaderFd on event1 while the path exists (a failed open
// leaves -1 until the path goes). The reader reads it, never this thread.
void KeepCodeReaderOpen() {
  const std::string hostPath = Path_Map(kCodeReaderPath);
  const int fd = gCodeReaderFd.load();
  if (!PathExists(hostPath)) {
    if (fd > 0) ::close(fd);
    if (fd != 0) gCodeReaderFd = 0;
    return;
  }
  if (fd != 0) return;
  const int opened = ::open(hostPath.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  gCodeReaderFd = opened;
  if (opened >= 0) PrintOpened("open %s success2,fd is %d\n", kCodeReaderPath, opened);
}

// Step 3: no panel byte and nothing held.
void TakeQueuedKey(KeyThreadState& s) {
  if (gKeyEventPending.load(std::memory_order_acquire) == 1) {
    gKeyEventPending.store(0);
    s.state = gKeyEventType.load();
    s.raw = gKeyEventCode.load() | KEY_PANEL_FLAG;
    s.haveKey = true;
    return;
  }
  const int mode = gInputMode.load();
  if (mode == INPUT_MODE_KEYBOARDS) {
    PollEventDevices(s);
  } else if (mode == INPUT_MODE_CODE_READER) {
    KeepCodeReaderOpen();
  }
}

// Step 4: a driver-panel or external key byte arrived, or such a key is held.
void TakePanelByte(KeyThreadState& s, int byte) {
  const int pressed = (byte & PANEL_BYTE_PRESSED) != 0 ? KEY_STATE_PRESS : KEY_STATE_RELEASE;
  if (s.state == KEY_STATE_RELEASE) {
    s.state = pressed;
    if (byte == 0) return;
    s.raw = Input_PanelKeyLookup(byte & PANEL_BYTE_INDEX) | KEY_PANEL_FLAG;
    s.haveKey = true;
    s.repeatCount = 0;
    s.held = pressed != 0;
    return;
  }
  if (byte == 0) {
    if (s.repeatCount == FIRST_REPEAT_COUNT || (s.repeatCount > FIRST_REPEAT_COUNT && s.repeatCount % 2 == 0)) {
      s.state = KEY_STATE_REPEAT;
      s.haveKey = true;
    }
  } else {
    s.state = pressed;
    s.raw = Input_PanelKeyLookup(byte & PANEL_BYTE_INDEX) | KEY_PANEL_FLAG;
    s.haveKey = true;
    s.held = pressed != 0;
  }
  ++s.repeatCount;
}

}  // namespace

int Input_PanelKeyLookup(int index) {
  for (const PanelKeyPair& p : gPanelKeyPairs) {
    if (p.index == index) return p.key;
  }
  return 0;
}

int Input_ReadPanel() {
  const uint32_t driverByte = Card_ReadDriverKey();
  if (driverByte != 0) return static_cast<int>(driverByte);
  for (int n = 1; n <= EXT_KEY_INPUTS; ++n) {
    const int value = Conv_TruncI32(SysVar_Get(SYSVAR_AUX_INPUTS + n - 1));
    std::atomic<int>& last = gExtKeyLast[static_cast<size_t>(n - 1)];
    if (value == last.load()) continue;
    last = value;
    return (PANEL_KEY_EXT_FIRST + n - 1) | (value == 1 ? PANEL_BYTE_PRESSED : 0);
  }
  return 0;
}

int Input_SignalCodeReader(int /*fd*/, int value) {
  if (gCodeReaderBusy.load() == 0) return -1;
  gCodeReaderAbort = value;
  return 0;
}

KeyMapContext Input_KeyMapContextNow() {
  KeyMapContext ctx;
  ctx.popupKind = Popup_Kind();
  ctx.screenIndex = gScreenIndex.load();
  ctx.keyShift = gKeyShift.load();
  ctx.keypadPresent = gKeypadPresent.load();
  ctx.editorSidePanel = gEditorSidePanel.load();
  ctx.panelType = gPanelType.load();
  ctx.inputMode = gInputMode.load();
  ctx.codeReaderBusy = gCodeReaderBusy.load();
  ctx.messageBoxes = Popup_MessageBoxesOpen();
  ctx.runActive = Machine_RunActive() ? 1 : 0;
  return ctx;
}

void Input_DeliverKey(int raw, int state, const KeyMapContext& ctx) {
  const int code = KeyMap_Map(raw, ctx);
  if (code == KEY_DROPPED) return;
  if (KeyMap_AbortsCodeReader(code, ctx)) {
    Input_SignalCodeReader(gCodeReaderFd.load(), 1);
    return;
  }
  GUI_StoreKeyMsg(code, state);
}

void KeyThread_OpenAtStart() {
  if (gInputMode.load() <= 0) return;
  for (EventDevice& d : gKeys.devices) {
    const std::string hostPath = Path_Map(d.path);
    if (d.state == DeviceState::NotOpen && PathExists(hostPath)) OpenDevice(d, hostPath, "open %s success,fd is %d\n");
  }
}

void KeyThread_Period() {
  KeyThreadState& s = gKeys;
  s.haveKey = false;
  Card_ScanKeyMatrix();
  const int byte = Input_ReadPanel();
  if (byte == 0 && !s.held) {
    TakeQueuedKey(s);
  } else {
    TakePanelByte(s, byte);
  }
  if (s.haveKey && s.raw != 0) Input_DeliverKey(s.raw, s.state, Input_KeyMapContextNow());
}

void KeyThread_Reset() {
  for (EventDevice& d : gKeys.devices) CloseDevice(d);
  const auto devices = gKeys.devices;
  gKeys = KeyThreadState{};
  gKeys.devices = devices;
  for (auto& v : gExtKeyLast) v = 0;
}

void* Input_KeyThread(void*) {
  KeyThread_OpenAtStart();
  while (gKeyThreadQuit.load() == 0) {
    KeyThread_Period();
    Clock_SleepUs(KEY_PERIOD_US);
  }
  return nullptr;
}

void Input_StartKeyThread() {
  Thread_Start("key_input", Input_KeyThread, nullptr, SCHED_FIFO, KEY_THREAD_PRIORITY, true);
}
