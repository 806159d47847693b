// kitdemo: the window kit's widget gallery live on the sandbox framebuffer
// dev/fb0, driven by the keyboard FIFO the viewer writes, so the kit can be
// seen and typed into before the controller's screens exist. Its own small
// key map (arrows, Enter, Esc, Tab moving the focus, Backspace, Delete,
// Insert, Home, End, PgUp, PgDn, letters and digits with Shift) is not the
// controller's. After each key the widgets' read-back goes whole to
// <root>/kitdemo.state.
#include <fcntl.h>
#include <linux/input.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/host_devices.h"
#include "platform/kit/EDIT.h"
#include "platform/kit/LISTBOX.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/kit/MULTIEDIT.h"
#include "platform/kit/WM.h"
#include "platform/kit/kit_font.h"
#include "platform/lcd.h"
#include "platform/paths.h"
#include "tools/kitdemo/gallery.h"

namespace {

constexpr const char* kStatePath = "/kitdemo.state";
constexpr int kExecRounds = 64;  // GUI_Exec delivers one key and repaints per run

volatile sig_atomic_t gQuit = 0;
void OnSignal(int) { gQuit = 1; }

// Letters and digits by Linux code (US layout), unshifted and shifted.
struct CharKey {
  int code;
  char plain;
  char shifted;
};
constexpr std::array<CharKey, 37> kChars = {{
    {KEY_1, '1', '!'}, {KEY_2, '2', '@'}, {KEY_3, '3', '#'}, {KEY_4, '4', '$'}, {KEY_5, '5', '%'},
    {KEY_6, '6', '^'}, {KEY_7, '7', '&'}, {KEY_8, '8', '*'}, {KEY_9, '9', '('}, {KEY_0, '0', ')'},
    {KEY_Q, 'q', 'Q'}, {KEY_W, 'w', 'W'}, {KEY_E, 'e', 'E'}, {KEY_R, 'r', 'R'}, {KEY_T, 't', 'T'},
    {KEY_Y, 'y', 'Y'}, {KEY_U, 'u', 'U'}, {KEY_I, 'i', 'I'}, {KEY_O, 'o', 'O'}, {KEY_P, 'p', 'P'},
    {KEY_A, 'a', 'A'}, {KEY_S, 's', 'S'}, {KEY_D, 'd', 'D'}, {KEY_F, 'f', 'F'}, {KEY_G, 'g', 'G'},
    {KEY_H, 'h', 'H'}, {KEY_J, 'j', 'J'}, {KEY_K, 'k', 'K'}, {KEY_L, 'l', 'L'}, {KEY_Z, 'z', 'Z'},
    {KEY_X, 'x', 'X'}, {KEY_C, 'c', 'C'}, {KEY_V, 'v', 'V'}, {KEY_B, 'b', 'B'}, {KEY_N, 'n', 'N'},
    {KEY_M, 'm', 'M'}, {KEY_SPACE, ' ', ' '},
}};

struct ControlKey {
  int code;
  int key;
};
constexpr std::array<ControlKey, 14> kControls = {{
    {KEY_UP, GUI_KEY_UP}, {KEY_DOWN, GUI_KEY_DOWN}, {KEY_LEFT, GUI_KEY_LEFT}, {KEY_RIGHT, GUI_KEY_RIGHT},
    {KEY_ENTER, GUI_KEY_ENTER}, {KEY_KPENTER, GUI_KEY_ENTER}, {KEY_ESC, GUI_KEY_ESCAPE},
    {KEY_BACKSPACE, GUI_KEY_BACKSPACE}, {KEY_DELETE, GUI_KEY_DELETE}, {KEY_INSERT, GUI_KEY_INSERT},
    {KEY_HOME, GUI_KEY_HOME}, {KEY_END, GUI_KEY_END}, {KEY_PAGEUP, GUI_KEY_PGUP}, {KEY_PAGEDOWN, GUI_KEY_PGDOWN},
}};

// The kit key of a Linux code, 0 for none.
int KitKey(int code, bool shift) {
  for (const CharKey& c : kChars) {
    if (c.code == code) return shift ? c.shifted : c.plain;
  }
  for (const ControlKey& c : kControls) {
    if (c.code == code) return c.key;
  }
  return 0;
}

// Tab order: the edit inside the active frame (focused at the start), then
// the gallery's enabled widgets that take keys.
std::array<WM_HWIN, 7> FocusOrder(WM_HWIN first) {
  const KitDemoGallery& g = KitDemo_GalleryHandles();
  return {first, g.edits[0], g.edits[2], g.edits[3], g.multiedit, g.listbox, g.listview};
}

void Settle() {
  for (int i = 0; i < kExecRounds && GUI_Exec() != 0; ++i) {
  }
}

std::string EditText(WM_HWIN h) {
  std::array<char, 128> buf{};
  EDIT_GetText(h, buf.data(), static_cast<int>(buf.size()));
  return buf.data();
}

// Names and read-back; the password edit shows only its length.
void WriteState(const std::array<WM_HWIN, 7>& order) {
  static constexpr std::array<const char*, 7> kNames = {"frame edit", "edit", "numeric", "password",
                                                         "multiedit", "listbox", "listview"};
  const KitDemoGallery& g = KitDemo_GalleryHandles();
  const WM_HWIN focus = WM_GetFocussedWindow();
  std::string s = "focus ";
  for (size_t i = 0; i < order.size(); ++i) {
    if (order[i] == focus) s += kNames[i];
  }
  s += "\nframe edit " + EditText(order[0]) + "\nedit " + EditText(g.edits[0]) + "\nnumeric " + EditText(g.edits[2]);
  s += "\npassword length " + std::to_string(EditText(g.edits[3]).size());
  std::array<char, 512> text{};
  MULTIEDIT_GetText(g.multiedit, text.data(), static_cast<int>(text.size()));
  std::string lines(text.data());
  for (char& c : lines) {
    if (c == '\n') c = '|';
  }
  s += "\nmultiedit " + lines + "\nmultiedit cursor " + std::to_string(MULTIEDIT_GetCursorCharPos(g.multiedit));
  s += "\nlistbox selection " + std::to_string(LISTBOX_GetSel(g.listbox));
  s += "\nlistview selection " + std::to_string(LISTVIEW_GetSel(g.listview)) + "\n";
  File_WriteWhole(kStatePath, s.data(), s.size());
}

int OpenKeyboard(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 && ::mkfifo(path.c_str(), 0600) != 0) return -1;
  // Read-write: no end-of-file while the viewer is away.
  return ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

int main(int argc, char** argv) {
  std::string root;
  std::string kbd = "event3";
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view a = argv[i];
    if (a == "--root") root = argv[i + 1];
    if (a == "--kbd") kbd = argv[i + 1];
  }
  if (root.empty() || kbd.find('/') != std::string::npos) {
    std::fprintf(stderr, "usage: kitdemo --root SANDBOX [--kbd event3]\n");
    return 2;
  }
  std::error_code ec;
  std::filesystem::create_directories(root + "/dev/input", ec);
  Path_SetRoot(std::filesystem::absolute(root, ec).lexically_normal().string());
  if (!std::filesystem::exists(Path_Map("/dev/fb0"), ec) && HostDevices_PrepareFramebuffer() != 0) {
    std::fprintf(stderr, "kitdemo: cannot make %s\n", Path_Map("/dev/fb0").c_str());
    return 1;
  }
  GUI_SetDisplayDriver(&gLcdDriver);
  if (GUI_Init() != 0) {
    std::fprintf(stderr, "kitdemo: no display on %s\n", Path_Map("/dev/fb0").c_str());
    return 1;
  }
  KitDemo_BuildGallery(&GUI_Font18_ASCII);
  const auto order = FocusOrder(WM_GetFocussedWindow());
  Settle();
  WriteState(order);

  const std::string kbdPath = Path_Map("/dev/input/" + kbd);
  const int fd = OpenKeyboard(kbdPath);
  if (fd < 0) {
    std::fprintf(stderr, "kitdemo: cannot read %s (%s)\n", kbdPath.c_str(), std::strerror(errno));
    return 1;
  }
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  bool shift = false;
  size_t focusAt = 0;
  while (gQuit == 0) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    input_event e{};
    while (::read(fd, &e, sizeof e) == static_cast<ssize_t>(sizeof e)) {
      if (e.type != EV_KEY) continue;
      if (e.code == KEY_LEFTSHIFT || e.code == KEY_RIGHTSHIFT) {
        shift = e.value != 0;
        continue;
      }
      if (e.code == KEY_TAB) {
        if (e.value == 0) continue;
        focusAt = (focusAt + 1) % order.size();
        WM_SetFocus(order[focusAt]);
      } else if (const int key = KitKey(e.code, shift); key != 0) {
        GUI_StoreKeyMsg(key, e.value);
      } else {
        continue;
      }
      Settle();
      WriteState(order);
    }
  }
  ::close(fd);
  return 0;
}
