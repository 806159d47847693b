// The key maps as a table of (context, raw code) -> key code, the two global
// rules, and the invariant that every map yields only known codes.
#include <gtest/gtest.h>
// The kernel's event codes name the keyboard keys; its KEY_STOP and KEY_PAUSE
// give way to the program's codes of the same names.
#include <linux/input-event-codes.h>
#undef KEY_STOP
#undef KEY_PAUSE

#include <set>
#include <string>
#include <vector>

#include "ui/KeyCodes.h"
#include "ui/app_main.h"
#include "ui/key_maps.h"
#include "ui/popup.h"

namespace {

// Checks the mapping from a raw key code plus a KeyMapContext to a program key code by calling
// KeyMap_Map directly, with no key thread or card. Small builders tag a number as a panel key or a
// kernel keyboard code and fill in a context; a table of rows then pins single results. The wider
// tests sweep one shared list of contexts and check rules that hold across maps: unlisted keys
// drop, Stop and hold keys get through, and results stay within a known set. Tests that change a
// context work on their own copy, so the shared list stays the same for the next test.
constexpr int Panel(int key) { return KEY_PANEL_FLAG | key; }
constexpr int Kbd(int code) { return KEY_EVENT_FLAG | code; }

// Sets the screen and leaves the other fields at their defaults, which the rows using it rely on
// to mean no pop-up, no run and no message box.
KeyMapContext Screen(int screen) {
  KeyMapContext c;
  c.screenIndex = screen;
  return c;
}
// The arguments after the kind are positional: shift, keypad, side panel, panel type.
// Popup(POPUP_EDITOR, 0, 0, 0, 3) is therefore an unshifted editor on panel type 3. The screen
// index keeps its default, and the row with the unknown kind 9 depends on that default being a
// screen that has a map.
KeyMapContext Popup(int kind, int shift = 0, int keypad = 0, int side = 0, int panelType = 0) {
  KeyMapContext c;
  c.popupKind = kind;
  c.keyShift = shift;
  c.keypadPresent = keypad;
  c.editorSidePanel = side;
  c.panelType = panelType;
  return c;
}
// Neither screen nor pop-up is set, so the struct's defaults choose the map; the row using this
// expects the production result, where panel 74 stays Escape although the panel type is 3.
KeyMapContext ProductionPanelType3() {
  KeyMapContext c;
  c.panelType = 3;
  return c;
}

// One row: the raw code is mapped in ctx and must give code. The text in what is printed on a
// mismatch, since the numbers alone would not tell which row failed.
struct MapCase {
  std::string what;
  KeyMapContext ctx;
  int raw;
  int code;
};

// Rows for the same key in different contexts show which field decides the result. Panel 29 in the
// editor gives '-' unshifted with or without a keypad, and '+' for shift 1 and 2 without one. With
// a keypad the two shift states part: 1 gives 'M' and 2 gives '['.
TEST(KeyMapTest, TableOfContextsAndRawCodes) {
  // The row for keypad 8 writes its code as the literal 0x160, so it also pins the number itself,
  // independent of the jog helpers. The last two rows hold the rule that a raw code needs exactly
  // one of the two flags: with both, or with none, it is dropped.
  const std::vector<MapCase> cases = {
      {"production: keyboard Left is Up", Screen(SCREEN_MAIN), Kbd(KEY_LEFT), GUI_KEY_UP},
      {"production: keyboard Right is Down", Screen(SCREEN_MAIN), Kbd(KEY_RIGHT), GUI_KEY_DOWN},
      {"screens: keyboard Left stays Left", Screen(SCREEN_PARAMS), Kbd(KEY_LEFT), GUI_KEY_LEFT},
      {"production: panel 43 jogs axis 1 plus", Screen(SCREEN_MAIN), Panel(43), Key_JogPlus(1)},
      {"screens: panel 43 dropped", Screen(SCREEN_FILES), Panel(43), KEY_DROPPED},
      {"screens: panel 2 local files", Screen(SCREEN_FILES), Panel(2), KEY_FILES_LOCAL},
      {"production: keyboard DOT jogs axis 5 plus", Screen(SCREEN_MAIN), Kbd(KEY_DOT), Key_JogPlus(5)},
      {"screens: keypad 9 is Left", Screen(SCREEN_SYSTEM), Kbd(KEY_KP9), GUI_KEY_LEFT},
      {"production: keypad Enter dropped", Screen(SCREEN_MAIN), Kbd(KEY_KPENTER), KEY_DROPPED},
      {"production: external input 3", Screen(SCREEN_MAIN), Panel(110), KEY_EXT1 + 2},
      {"screens: external input 3 dropped", Screen(SCREEN_PORTS), Panel(110), KEY_DROPPED},
      {"choice: external input dropped", Popup(POPUP_CHOICE), Panel(108), KEY_DROPPED},
      {"production: driver-only panel 80", Screen(SCREEN_MAIN), Panel(80), KEY_SPINDLE_TOGGLE},
      {"choice: keypad 5 is the jog mode", Popup(POPUP_CHOICE), Kbd(KEY_KP5), KEY_JOG_MODE},
      {"choice: keypad 8 jogs axis 2 plus", Popup(POPUP_CHOICE), Kbd(KEY_KP8), 0x160},
      {"choice: panel 67 dropped", Popup(POPUP_CHOICE), Panel(67), KEY_DROPPED},
      {"choice: panel 29 (axis 5) dropped", Popup(POPUP_CHOICE), Panel(29), KEY_DROPPED},
      {"number: panel 43 types 6", Popup(POPUP_NUMBER), Panel(43), '6'},
      {"number: keypad 7 types 7", Popup(POPUP_NUMBER), Kbd(KEY_KP7), '7'},
      {"number: keypad 8 is Up", Popup(POPUP_NUMBER), Kbd(KEY_KP8), GUI_KEY_UP},
      {"number: letters dropped", Popup(POPUP_NUMBER), Kbd(KEY_A), KEY_DROPPED},
      {"editor: panel 29 shift 0", Popup(POPUP_EDITOR, 0, 0), Panel(29), '-'},
      {"editor: panel 29 shift 0 keypad", Popup(POPUP_EDITOR, 0, 1), Panel(29), '-'},
      {"editor: panel 29 shift 1", Popup(POPUP_EDITOR, 1, 0), Panel(29), '+'},
      {"editor: panel 29 shift 2", Popup(POPUP_EDITOR, 2, 0), Panel(29), '+'},
      {"editor: panel 29 shift 1 keypad", Popup(POPUP_EDITOR, 1, 1), Panel(29), 'M'},
      {"editor: panel 29 shift 2 keypad", Popup(POPUP_EDITOR, 2, 1), Panel(29), '['},
      {"text: panel 2 shifted letter", Popup(POPUP_TEXT, 1), Panel(2), 'P'},
      {"text: panel 21 shifted letter", Popup(POPUP_TEXT, 2), Panel(21), 'D'},
      {"editor side panel: 35 jog speed", Popup(POPUP_EDITOR, 0, 0, 1), Panel(35), KEY_JOG_SPEED},
      {"text side panel: 45 jogs axis 5 plus", Popup(POPUP_TEXT, 1, 1, 1), Panel(45), Key_JogPlus(5)},
      {"editor side panel: 37 as without", Popup(POPUP_EDITOR, 0, 0, 1), Panel(37), '0'},
      {"editor side panel: 37 shifted", Popup(POPUP_EDITOR, 2, 1, 1), Panel(37), ']'},
      {"editor: panel 74 on panel type 3", Popup(POPUP_EDITOR, 0, 0, 0, 3), Panel(74), GUI_KEY_BACKSPACE},
      {"text: panel 74 on panel type 3", Popup(POPUP_TEXT, 0, 0, 0, 3), Panel(74), GUI_KEY_BACKSPACE},
      {"editor: panel 74 on a matrix panel", Popup(POPUP_EDITOR), Panel(74), GUI_KEY_ESCAPE},
      {"number: panel 74 on panel type 3", Popup(POPUP_NUMBER, 0, 0, 0, 3), Panel(74), GUI_KEY_ESCAPE},
      {"production: panel 74 on panel type 3", ProductionPanelType3(), Panel(74), GUI_KEY_ESCAPE},
      {"editor shifted: 1", Popup(POPUP_EDITOR, 1), Kbd(KEY_1), '!'},
      {"editor shifted: APOSTROPHE", Popup(POPUP_EDITOR, 2), Kbd(KEY_APOSTROPHE), '"'},
      {"text shifted: SLASH", Popup(POPUP_TEXT, 1), Kbd(KEY_SLASH), '?'},
      {"text shifted: a", Popup(POPUP_TEXT, 1), Kbd(KEY_A), 'A'},
      {"text shifted: space stays", Popup(POPUP_TEXT, 1), Kbd(KEY_SPACE), ' '},
      {"text unshifted: a", Popup(POPUP_TEXT), Kbd(KEY_A), 'a'},
      {"editor shifted: keypad 4 still jogs", Popup(POPUP_EDITOR, 1), Kbd(KEY_KP4), Key_JogMinus(1)},
      {"editor: F1 softkey 1", Popup(POPUP_EDITOR), Kbd(KEY_F1), KEY_SOFT1},
      {"editor: F2 dropped", Popup(POPUP_EDITOR), Kbd(KEY_F2), KEY_DROPPED},
      {"editor: F6 softkey 6", Popup(POPUP_EDITOR), Kbd(KEY_F6), KEY_SOFT6},
      {"editor: panel 7 cycle start", Popup(POPUP_EDITOR), Panel(7), KEY_CYCLE_START},
      {"text: F1 dropped", Popup(POPUP_TEXT), Kbd(KEY_F1), KEY_DROPPED},
      {"text: panel 7 dropped", Popup(POPUP_TEXT), Panel(7), KEY_DROPPED},
      {"text: panel 8 dropped", Popup(POPUP_TEXT), Panel(8), KEY_DROPPED},
      {"editor: Backspace", Popup(POPUP_EDITOR), Kbd(KEY_BACKSPACE), GUI_KEY_BACKSPACE},
      {"production: Backspace next screen", Screen(SCREEN_MAIN), Kbd(KEY_BACKSPACE), KEY_NEXT_SCREEN},
      {"unknown pop-up kind acts as none", Popup(9), Panel(1), KEY_SCREEN_MAIN},
      {"both raw flags: no key", Screen(SCREEN_MAIN), KEY_EVENT_FLAG | KEY_PANEL_FLAG | 1, KEY_DROPPED},
      {"no flag: no key", Screen(SCREEN_MAIN), KEY_ESC, KEY_DROPPED},
  };
  // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports all the
  // wrong rows.
  for (const MapCase& c : cases) EXPECT_EQ(KeyMap_Map(c.raw, c.ctx), c.code) << c.what;
}

// The product of pop-up kinds 0 to 4, screens -1 to 6, three shift states, keypad, side panel and
// two panel types: 5 * 8 * 3 * 2 * 2 * 2 = 960 contexts. The list is built on the first call and
// then shared by reference. A new pop-up kind or screen outside these ranges is not swept until
// the bounds here grow.
const std::vector<KeyMapContext>& AllContexts() {
  static const std::vector<KeyMapContext> all = [] {
    std::vector<KeyMapContext> out;
    for (int popup = 0; popup <= 4; ++popup)
      for (int screen = -1; screen <= 6; ++screen)
        for (int shift = 0; shift <= 2; ++shift)
          for (int keypad = 0; keypad <= 1; ++keypad)
            for (int side = 0; side <= 1; ++side)
              for (int panelType : {0, 3}) {
                // Message boxes, active run, input mode and code reader state are not part of the
                // product; they keep their defaults, and tests that need them set them on a copy.
                KeyMapContext c;
                c.popupKind = popup;
                c.screenIndex = screen;
                c.keyShift = shift;
                c.keypadPresent = keypad;
                c.editorSidePanel = side;
                c.panelType = panelType;
                out.push_back(c);
              }
    return out;
  }();
  return all;
}

TEST(KeyMapTest, KeysTheTablesDoNotListAreDroppedInEveryMap) {
  for (const KeyMapContext& c : AllContexts()) {
    // Kernel codes without an entry in any map, up to the highest accepted code. Giving one of
    // these keys a function in any single context makes this test fail, so the list has to shrink
    // along with such a change.
    for (int code : {KEY_F7, KEY_F8, KEY_F11, KEY_F12, KEY_KPDOT, KEY_KPPLUS, KEY_NUMLOCK, KEY_GRAVE,
                     KEY_LEFTBRACE, KEY_RIGHTBRACE, 0x200, KEY_EVENT_CODE_MAX})
      EXPECT_EQ(KeyMap_Map(Kbd(code), c), KEY_DROPPED) << code;
    // External inputs sit at panel numbers 108 to 115 (input 3 is 110, input 8 is 115), so 107 and
    // 116 check the numbers just outside that block.
    for (int key : {48, 49, 56, 57, 65, 81, 107, 116, 127}) EXPECT_EQ(KeyMap_Map(Panel(key), c), KEY_DROPPED) << key;
  }
}

TEST(KeyMapTest, BeforeTheFirstScreenWithoutPopupEveryKeyIsDropped) {
  // Screen -1 stands for the time before a first screen is set.
  KeyMapContext c = Screen(-1);
  // Runs through 16384 raw values, whether or not they carry a flag. ASSERT stops at the first
  // wrong one instead of printing a failure for each.
  for (int raw = 0; raw < 0x4000; ++raw) ASSERT_EQ(KeyMap_Map(raw, c), KEY_DROPPED) << raw;
  c.popupKind = POPUP_TEXT;  // a pop-up maps even then
  EXPECT_EQ(KeyMap_Map(Kbd(KEY_A), c), 'a');
}

// A box takes every key, and a run may wait in it (a tool change): over a
// box both Stop keys stop on every screen and pop-up; other keys keep
// their maps, and without a box the other screens drop them.
TEST(KeyMapTest, OverAMessageBoxBothStopKeysStopInEveryMap) {
  // The loop variable is a copy on purpose: messageBoxes is set on it below, and the shared list
  // is const.
  for (KeyMapContext c : AllContexts()) {
    if (c.screenIndex < 0 && c.popupKind == POPUP_NONE) continue;  // no map yet
    // Both baselines must be taken before messageBoxes is set, because they record what the same
    // context gives without a box. Taken afterwards, the comparisons below would compare a result
    // with itself.
    const int enter = KeyMap_Map(Kbd(KEY_ENTER), c);
    const int jog = KeyMap_Map(Panel(43), c);
    c.messageBoxes = 1;
    EXPECT_EQ(KeyMap_Map(Panel(73), c), KEY_STOP) << c.popupKind << " " << c.screenIndex;
    EXPECT_EQ(KeyMap_Map(Kbd(KEY_LEFTCTRL), c), KEY_STOP) << c.popupKind << " " << c.screenIndex;
    EXPECT_EQ(KeyMap_Map(Kbd(KEY_ENTER), c), enter);
    EXPECT_EQ(KeyMap_Map(Panel(43), c), jog);
    // The right Ctrl key is no Stop key: a box must not turn it into one.
    EXPECT_EQ(KeyMap_Map(Kbd(KEY_RIGHTCTRL), c), KEY_DROPPED);
  }
  // The counterpart without a box: the same two keys are dropped on a screen other than production
  // and in the number input.
  EXPECT_EQ(KeyMap_Map(Kbd(KEY_LEFTCTRL), Screen(SCREEN_MESSAGES)), KEY_DROPPED);
  EXPECT_EQ(KeyMap_Map(Panel(73), Popup(POPUP_NUMBER)), KEY_DROPPED);
  KeyMapContext none = Screen(-1);
  none.messageBoxes = 1;
  EXPECT_EQ(KeyMap_Map(Panel(73), none), KEY_DROPPED);  // before the first screen nothing maps
}

// While a run is active the operator on any screen or in any pop-up must be
// able to stop and hold it: both Stop keys stop, and the hold keys (panel
// PAUSE, Backslash, external input 8) give the production screen's codes,
// in the editor too (Backslash types nothing there then). Other keys keep
// their maps: the run changes no typing or navigation.
TEST(KeyMapTest, WhileARunIsActiveTheStopAndHoldKeysActInEveryMap) {
  const struct {
    const char* what;
    int raw;
    int code;
  } keys[] = {
      {"panel STOP", Panel(73), KEY_STOP},         {"Left Ctrl", Kbd(KEY_LEFTCTRL), KEY_STOP},
      {"panel PAUSE", Panel(23), KEY_PAUSE},       {"Backslash", Kbd(KEY_BACKSLASH), KEY_PAUSE},
      {"external input 8", Panel(115), KEY_EXT8},
  };
  for (KeyMapContext c : AllContexts()) {
    if (c.screenIndex < 0 && c.popupKind == POPUP_NONE) continue;  // no map yet
    // Results of the idle context, read before runActive is set, so that the later comparisons
    // show the run itself changes nothing for these keys.
    const int enter = KeyMap_Map(Kbd(KEY_ENTER), c);
    const int letter = KeyMap_Map(Kbd(KEY_A), c);
    // External input 7 is the neighbour of the hold input 8 (panel 114 and 115). Its result may
    // differ between contexts, so it is compared with its own idle value and not with a fixed
    // code.
    const int ext7 = KeyMap_Map(Panel(114), c);
    c.runActive = 1;
    for (const auto& k : keys)
      EXPECT_EQ(KeyMap_Map(k.raw, c), k.code) << k.what << " " << c.popupKind << " " << c.screenIndex;
    EXPECT_EQ(KeyMap_Map(Kbd(KEY_ENTER), c), enter);
    EXPECT_EQ(KeyMap_Map(Kbd(KEY_A), c), letter);
    EXPECT_EQ(KeyMap_Map(Panel(114), c), ext7) << "cycle start stays the production screen's";
  }
  // Idle, the other screens and the number input leave them to production.
  for (const KeyMapContext& idle : {Screen(SCREEN_MESSAGES), Screen(SCREEN_PORTS), Popup(POPUP_NUMBER)}) {
    for (const auto& k : keys) EXPECT_EQ(KeyMap_Map(k.raw, idle), KEY_DROPPED) << k.what;
  }
  // The idle side of the Backslash rule: in the editor it types its character, while with a run
  // active the same key gives KEY_PAUSE.
  EXPECT_EQ(KeyMap_Map(Kbd(KEY_BACKSLASH), Popup(POPUP_EDITOR)), '\\');
  KeyMapContext none = Screen(-1);
  none.runActive = 1;
  EXPECT_EQ(KeyMap_Map(Panel(73), none), KEY_DROPPED);  // before the first screen nothing maps
}

// KeyMap_AbortsCodeReader judges the mapped code, not the raw one, so the key goes through
// KeyMap_Map first. Three conditions must hold together: the code is Escape, the input mode is 2
// and the reader is busy. Each is broken in turn below.
TEST(KeyMapTest, EscapeAbortsTheCodeReaderOnlyInModeTwoWhileItCollects) {
  KeyMapContext c = Popup(POPUP_TEXT);
  c.inputMode = 2;
  c.codeReaderBusy = 1;
  // Three different raw keys that all map to Escape in the text pop-up, so each of them aborts.
  for (int raw : {Panel(0), Panel(74), Kbd(KEY_ESC)}) EXPECT_TRUE(KeyMap_AbortsCodeReader(KeyMap_Map(raw, c), c)) << raw;
  EXPECT_FALSE(KeyMap_AbortsCodeReader(KeyMap_Map(Kbd(KEY_ENTER), c), c));
  // The panel type changes the map and through it the abort: panel 74 now gives Backspace, which
  // leaves the reader collecting.
  c.panelType = 3;  // panel 74 is Backspace there
  EXPECT_FALSE(KeyMap_AbortsCodeReader(KeyMap_Map(Panel(74), c), c));
  c.panelType = 0;
  c.codeReaderBusy = 0;
  // Escape is passed in directly here, so the result depends on the busy flag alone and not on any
  // map.
  EXPECT_FALSE(KeyMap_AbortsCodeReader(GUI_KEY_ESCAPE, c));
  c.codeReaderBusy = 1;
  c.inputMode = 1;
  EXPECT_FALSE(KeyMap_AbortsCodeReader(GUI_KEY_ESCAPE, c));
}

// Every code a map yields is a named program code, a printable character or
// one of the kit's control codes the program uses.
TEST(KeyMapTest, EveryResultIsAKnownCode) {
  // Checked in both directions: a map may not yield a code outside this set, and each entry that
  // is not a printable character must be produced by some key. A new program code therefore needs
  // an entry here as well as a key that gives it.
  std::set<int> known = {GUI_KEY_BACKSPACE, GUI_KEY_ENTER, GUI_KEY_LEFT,  GUI_KEY_UP,     GUI_KEY_RIGHT,
                         GUI_KEY_DOWN,      GUI_KEY_PGUP,  GUI_KEY_PGDOWN, GUI_KEY_HOME,  GUI_KEY_END,
                         GUI_KEY_SHIFT,     GUI_KEY_ESCAPE, GUI_KEY_INSERT, GUI_KEY_DELETE};
  for (int c = KEY_CHAR_FIRST; c <= KEY_CHAR_LAST; ++c) known.insert(c);
  for (int c : {KEY_NEXT_SCREEN, KEY_SETZERO_MENU, KEY_GOZERO_MENU, KEY_HOMING_MENU, KEY_PROBE_MENU, KEY_STOP,
                KEY_CYCLE_START, KEY_PAUSE, KEY_SPINDLE_TOGGLE, KEY_JOG_MODE, KEY_SCREENSHOT, KEY_HANDWHEEL_RUN,
                KEY_STARTLINE_MENU, KEY_FEED_100, KEY_FEED_UP, KEY_FEED_DOWN, KEY_SPINDLE_100, KEY_SPINDLE_UP,
                KEY_SPINDLE_DOWN, KEY_M5, KEY_M4, KEY_M3, KEY_SCREEN_MAIN, KEY_SCREEN_FILES, KEY_SCREEN_PARAMS,
                KEY_SCREEN_PORTS, KEY_SCREEN_MESSAGES, KEY_SCREEN_SYSTEM, KEY_WCS_PAGE, KEY_JOG_SPEED,
                KEY_FILES_LOCAL, KEY_FILES_USB, KEY_FILES_SHARE, KEY_SOFT_PAGE})
    known.insert(c);
  for (int n = 1; n <= 8; ++n) known.insert({Key_Ext(n), Key_User(n)});
  for (int n = 1; n <= 6; ++n) known.insert(Key_Soft(n));
  for (int a = 1; a <= 5; ++a) known.insert({Key_JogPlus(a), Key_JogMinus(a)});

  // Collects results over all contexts, since many codes come from just one map; a code has to
  // turn up somewhere, not everywhere.
  std::set<int> seen;
  for (const KeyMapContext& c : AllContexts()) {
    for (int key = 0; key <= KEY_PANEL_NUMBER_MAX; ++key) {
      const int code = KeyMap_Map(Panel(key), c);
      if (code != KEY_DROPPED) seen.insert(code);
      // KEY_DROPPED means no key and is allowed without being in the known set, and it is kept out
      // of seen.
      ASSERT_TRUE(code == KEY_DROPPED || known.count(code)) << "panel " << key << " -> " << code;
    }
    for (int ev = 0; ev <= KEY_EVENT_CODE_MAX; ++ev) {
      const int code = KeyMap_Map(Kbd(ev), c);
      if (code != KEY_DROPPED) seen.insert(code);
      ASSERT_TRUE(code == KEY_DROPPED || known.count(code)) << "keyboard " << ev << " -> " << code;
    }
  }
  // Every control code and program code a key produces is reachable.
  for (int c : known) {
    // Printable characters are exempt: the known set holds the whole range, whether or not a key
    // types each one.
    if (c < KEY_CHAR_FIRST || c > KEY_CHAR_LAST) {
      EXPECT_TRUE(seen.count(c)) << "no key gives " << c;
    }
  }
}

// Axes count from 1 and directions are 1 or -1, which leaves 0 free as the answer for a code that
// is no jog key.
TEST(KeyCodesTest, JogHelpersRoundTrip) {
  for (int a = 1; a <= 5; ++a) {
    EXPECT_EQ(Key_JogAxis(Key_JogPlus(a)), a);
    EXPECT_EQ(Key_JogDirection(Key_JogPlus(a)), 1);
    EXPECT_EQ(Key_JogAxis(Key_JogMinus(a)), a);
    EXPECT_EQ(Key_JogDirection(Key_JogMinus(a)), -1);
  }
  EXPECT_EQ(Key_JogAxis(KEY_JOG_MODE), 0);
  // The code just below the first jog code checks the lower edge of the range.
  EXPECT_EQ(Key_JogDirection(KEY_JOG_FIRST - 1), 0);
}

}  // namespace
