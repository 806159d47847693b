// Screen areas and picture tests the scenario files share.
#pragma once

#include <array>
#include <fstream>
#include <string>

#include "tests/operator/operator_session.h"

namespace opscreen {

// The status bar's run/alarm field and the production screen's message
// line (window rectangles on the 1024 x 600 screen).
inline constexpr ScreenRect kRunField{92, 0, 90, 44};
// The status bar's title field: the screen shown.
inline constexpr ScreenRect kTitleField{522, 0, 158, 44};
inline constexpr ScreenRect kMessageLine{0, 510, 1024, 44};

// The titled text input's title bar (start line, counts, names, passwords):
// a pixel of it, and its colour while the input is open.
inline constexpr int kInputTitleX = 320, kInputTitleY = 172;
inline constexpr uint16_t kInputTitleBlue = 0x01D1;

// Waits until pred holds (polled every 20 ms); false after the limit.
template <class Pred>
bool Until(Pred pred, std::chrono::milliseconds limit = 10s) {
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (pred()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(20ms);
  }
}

// Waits until the pixel at (x, y) is `colour` (or, with equal false, is
// not); the key thread maps a key by the pop-up open when it takes it, so
// typing waits for the input to show and the next key for it to close.
inline bool WaitPixel(const OperatorSession& s, int x, int y, uint16_t colour, bool equal = true,
                      std::chrono::milliseconds limit = 10s) {
  return Until(
      [&] {
        const std::optional<KitImage> img = s.Screen({x, y, 1, 1});
        return img && img->px.size() == 1 && (img->px[0] == colour) == equal;
      },
      limit);
}

// True while the EEPROM holds positions saved by the power-fail handler (the
// positions-valid marker 0x5A5A at byte 4(N+13) of a 3-axis card).
inline bool PowerFailPositionsSaved(const OperatorSession& s) {
  constexpr std::streamoff kPositionsValidAt = 4 * (3 + 13);
  std::ifstream in(s.Path("/sys/devices/platform/mxs-i2c.0/i2c-0/0-0050/eeprom"), std::ios::binary);
  uint32_t marker = 0;
  in.seekg(kPositionsValidAt);
  return in.read(reinterpret_cast<char*>(&marker), sizeof marker) && marker == 0x5A5A;
}

// The line of the block in the EEPROM's valid breakpoint slot of a 3-axis
// card, as the breakpoint saver last kept it (slot B where both are valid, as
// the start-up load takes it); -1 while neither is valid. Slot A's marker
// is at byte 4(N+12) and its record at 4(N+14); slot B's marker and record
// follow the 360-byte record; a block's line is at byte 232 of its record.
inline int32_t ValidBreakSlotLine(const OperatorSession& s) {
  constexpr std::streamoff kMarkerA = 4 * (3 + 12), kRecordA = 4 * (3 + 14);
  constexpr std::streamoff kMarkerB = kRecordA + 368, kRecordB = kMarkerB + 4, kLineAt = 232;
  std::ifstream in(s.Path("/sys/devices/platform/mxs-i2c.0/i2c-0/0-0050/eeprom"), std::ios::binary);
  const auto word = [&in](std::streamoff at) {
    int32_t w = -1;
    in.seekg(at);
    return in.read(reinterpret_cast<char*>(&w), sizeof w) ? w : -1;
  };
  if (word(kMarkerB) == 0x5A5A) return word(kRecordB + kLineAt);
  if (word(kMarkerA) == 0x5A5A) return word(kRecordA + kLineAt);
  return -1;
}

inline bool WaitInputOpen(const OperatorSession& s) { return WaitPixel(s, kInputTitleX, kInputTitleY, kInputTitleBlue); }
inline bool WaitInputClosed(const OperatorSession& s) {
  return WaitPixel(s, kInputTitleX, kInputTitleY, kInputTitleBlue, false);
}

// Presses `key` and waits for the title field to show the screen it
// switches to (tests/golden/operator_title_<screen>.png): a key sent on
// before the screen's switch is performed would act on the old screen.
inline bool KeyToScreen(OperatorSession& s, int key, const std::string& screen) {
  return s.Key(key) && s.WaitScreen(kTitleField, "operator_title_" + screen, 10s).empty();
}

// The softkey bar: which menu, and which page of it, is shown.
inline constexpr ScreenRect kSoftkeyBar{0, 556, 1024, 44};

// Waits until the softkey bar shows `menu` (tests/golden/operator_softkeys_<menu>.png).
inline bool WaitMenu(const OperatorSession& s, const std::string& menu) {
  return s.WaitScreen(kSoftkeyBar, "operator_softkeys_" + menu, 10s).empty();
}

// Presses `key` and waits for the softkey menu it opens: a key sent on
// before the switch is performed would act on the old menu's cell.
inline bool KeyToMenu(OperatorSession& s, int key, const std::string& menu) {
  return s.Key(key) && WaitMenu(s, menu);
}

// Waits until the run field shows the machine idle: a softkey that needs
// an idle machine does nothing, silently, while it is busy (a run, the
// preview of a program just opened, an axis still moving).
inline bool WaitIdle(const OperatorSession& s, std::chrono::milliseconds limit = 30s) {
  return s.WaitScreen(kRunField, "operator_run_field_idle", limit).empty();
}

// The production screen's menu 0 (the screen choice) from any of its
// menus: Escape goes one menu up (a sub-menu to menu 1, menu 1 to menu 0),
// and the next Escape waits until the bar has changed (menu 0 itself does
// not change on an Escape).
inline bool EscapeToMenu0(OperatorSession& s) {
  for (int i = 0; i < 2 && !s.ScreenEquals(kSoftkeyBar, "operator_softkeys_menu0"); ++i) {
    const std::optional<KitImage> before = s.Screen(kSoftkeyBar);
    if (!before || !s.Key(pckey::kEsc)) return false;
    s.WaitScreenChange(kSoftkeyBar, *before, 5s);
  }
  return WaitMenu(s, "menu0");
}

// Menu 0, then Production (menu 1): the way in to every production menu.
inline bool ProductionMenu(OperatorSession& s) {
  return EscapeToMenu0(s) && KeyToMenu(s, pckey::kF1, "production");
}

// Presses `open`, waits for the titled input, types `text` (TextKeys) and
// closes it with Enter.
inline bool TypeIntoInput(OperatorSession& s, int open, std::string_view text) {
  if (!s.Key(open) || !WaitInputOpen(s)) return false;
  for (const int k : pckey::TextKeys(text))
    if (!s.Key(k)) return false;
  return s.Key(pckey::kEnter) && WaitInputClosed(s);
}

// Menu 1's second page, MDI (F3): "g0 x10" typed into MDI line 1 on the PC
// keyboard and kept. The left edge of line 1 is blue while the line shows,
// the grey frame of its text input while that is open (RGB565); each key
// waits for what the one before it opened. Empty, or what did not show.
inline std::string KeepMdiLineG0X10(OperatorSession& s, int panelMain, int panelSoftPage) {
  constexpr int kEdgeX = 50, kEdgeY = 320;
  constexpr uint16_t kLineBlue = 0x001F, kInputFrame = 0x8410;
  constexpr std::array<int, 6> kLineKeys{34, 11, 57, 45, 2, 11};  // g 0 space x 1 0
  // Panel keys are read by another thread than the keyboard's: each is
  // waited for on the softkey bar, or F3 could overtake it.
  if (!s.PanelPress(panelMain) || !WaitMenu(s, "production")) return "menu 1 did not show";
  if (!s.PanelPress(panelSoftPage) || !WaitMenu(s, "production_page2")) return "menu 1's page 2 did not show";
  if (!s.Key(pckey::kF3)) return "a key was not taken";
  if (!WaitPixel(s, kEdgeX, kEdgeY, kLineBlue)) return "the MDI panel with line 1 in focus did not show";
  if (!s.Key(pckey::kEnter) || !WaitPixel(s, kEdgeX, kEdgeY, kInputFrame)) return "the line's text input did not open";
  for (const int k : kLineKeys)
    if (!s.Key(k)) return "a key was not taken";
  if (!s.Key(pckey::kEnter) || !WaitPixel(s, kEdgeX, kEdgeY, kLineBlue)) return "the line's text input did not close";
  return "";
}

// A message box's title bar (a pixel of it, its colour while a box shows);
// ConfirmBox waits for a box, answers Enter (its OK) and waits for it to go.
inline constexpr int kBoxTitleX = 500, kBoxTitleY = 190;
inline constexpr uint16_t kBoxTitleGrey = 0x8410;
inline bool ConfirmBox(OperatorSession& s) {
  return WaitPixel(s, kBoxTitleX, kBoxTitleY, kBoxTitleGrey) && s.Key(pckey::kEnter) &&
         WaitPixel(s, kBoxTitleX, kBoxTitleY, kBoxTitleGrey, false);
}

// One colour inside the field's 4-pixel frame: the blank phase of a
// blinking field.
inline bool Plain(const KitImage& img) {
  constexpr int kFrame = 4;
  if (img.w <= 2 * kFrame || img.h <= 2 * kFrame) return false;
  const auto first = img.px[static_cast<size_t>(kFrame * img.w + kFrame)];
  for (int y = kFrame; y < img.h - kFrame; ++y)
    for (int x = kFrame; x < img.w - kFrame; ++x)
      if (img.px[static_cast<size_t>(y * img.w + x)] != first) return false;
  return true;
}
inline bool NotPlain(const KitImage& img) { return !Plain(img); }

// Waits for both phases of a blinking field: the golden text phase and the
// golden blank phase, each within `limit`. "" or why not.
inline std::string WaitBlink(const OperatorSession& s, const ScreenRect& r, const std::string& shown,
                             const std::string& blank, std::chrono::milliseconds limit) {
  std::string why = s.WaitScreen(r, shown, limit, NotPlain);
  if (!why.empty()) return "text phase: " + why;
  why = s.WaitScreen(r, blank, limit, Plain);
  if (!why.empty()) return "blank phase: " + why;
  why = s.WaitScreen(r, shown, limit, NotPlain);
  return why.empty() ? "" : "text phase again: " + why;
}

}  // namespace opscreen
