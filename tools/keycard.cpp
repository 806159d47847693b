// keycard: what the PC keyboard does on the controller, read from the key
// maps themselves (KeyMap_Map) and from the viewer's panel-mode keys, so the
// card and README's table cannot drift from them.
//   keycard --card    the dozen keys an operator needs first (./run prints it)
//   keycard --table   README's "PC keys" section (a test compares the two)
// Exit 1, with the reason on stderr, when a key gives a code this tool has
// no words for or a key of the card is no longer mapped.
// The kernel's event codes name the keyboard keys; its KEY_STOP and KEY_PAUSE
// give way to the program's codes of the same names.
#include <linux/input-event-codes.h>
#undef KEY_STOP
#undef KEY_PAUSE

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "screens/production/main_screen.h"
#include "tools/fbview/keys.h"
#include "tools/fbview/panel.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"
#include "ui/key_maps.h"
#include "ui/popup.h"

namespace {

// Pairs a code with its wording for the two tables below. In kPcKeys the code is a kernel key
// number, in kActions it is one of the program's own codes, so the two sets must not be mixed in
// one table. The names are views of string literals, which live as long as the program.
struct Named {
  int code;
  std::string_view name;
};

// The keyboard keys the maps can list, in the kernel's order.
constexpr Named kPcKeys[] = {
    {KEY_ESC, "Esc"},          {KEY_1, "1"},
    {KEY_2, "2"},              {KEY_3, "3"},
    {KEY_4, "4"},              {KEY_5, "5"},
    {KEY_6, "6"},              {KEY_7, "7"},
    {KEY_8, "8"},              {KEY_9, "9"},
    {KEY_0, "0"},              {KEY_MINUS, "-"},
    {KEY_EQUAL, "="},          {KEY_BACKSPACE, "Backspace"},
    {KEY_TAB, "Tab"},          {KEY_Q, "Q"},
    {KEY_W, "W"},              {KEY_E, "E"},
    {KEY_R, "R"},              {KEY_T, "T"},
    {KEY_Y, "Y"},              {KEY_U, "U"},
    {KEY_I, "I"},              {KEY_O, "O"},
    {KEY_P, "P"},              {KEY_LEFTBRACE, "["},
    {KEY_RIGHTBRACE, "]"},     {KEY_ENTER, "Enter"},
    {KEY_LEFTCTRL, "Left Ctrl"}, {KEY_A, "A"},
    {KEY_S, "S"},              {KEY_D, "D"},
    {KEY_F, "F"},              {KEY_G, "G"},
    {KEY_H, "H"},              {KEY_J, "J"},
    {KEY_K, "K"},              {KEY_L, "L"},
    {KEY_SEMICOLON, ";"},      {KEY_APOSTROPHE, "'"},
    {KEY_GRAVE, "`"},          {KEY_LEFTSHIFT, "Left Shift"},
    {KEY_BACKSLASH, "Backslash"},     {KEY_Z, "Z"},
    {KEY_X, "X"},              {KEY_C, "C"},
    {KEY_V, "V"},              {KEY_B, "B"},
    {KEY_N, "N"},              {KEY_M, "M"},
    {KEY_COMMA, ","},          {KEY_DOT, "."},
    {KEY_SLASH, "/"},          {KEY_RIGHTSHIFT, "Right Shift"},
    {KEY_KPASTERISK, "Keypad *"}, {KEY_LEFTALT, "Left Alt"},
    {KEY_SPACE, "Space"},      {KEY_CAPSLOCK, "Caps Lock"},
    {KEY_F1, "F1"},            {KEY_F2, "F2"},
    {KEY_F3, "F3"},            {KEY_F4, "F4"},
    {KEY_F5, "F5"},            {KEY_F6, "F6"},
    {KEY_F7, "F7"},            {KEY_F8, "F8"},
    {KEY_F9, "F9"},            {KEY_F10, "F10"},
    {KEY_NUMLOCK, "Num Lock"}, {KEY_SCROLLLOCK, "Scroll Lock"},
    {KEY_KP7, "Keypad 7"},     {KEY_KP8, "Keypad 8"},
    {KEY_KP9, "Keypad 9"},     {KEY_KPMINUS, "Keypad -"},
    {KEY_KP4, "Keypad 4"},     {KEY_KP5, "Keypad 5"},
    {KEY_KP6, "Keypad 6"},     {KEY_KPPLUS, "Keypad +"},
    {KEY_KP1, "Keypad 1"},     {KEY_KP2, "Keypad 2"},
    {KEY_KP3, "Keypad 3"},     {KEY_KP0, "Keypad 0"},
    {KEY_KPDOT, "Keypad ."},   {KEY_F11, "F11"},
    {KEY_KPENTER, "Keypad Enter"}, {KEY_RIGHTCTRL, "Right Ctrl"},
    {KEY_KPSLASH, "Keypad /"}, {KEY_SYSRQ, "Print Screen"},
    {KEY_RIGHTALT, "Right Alt"}, {KEY_HOME, "Home"},
    {KEY_UP, "Up"},            {KEY_PAGEUP, "Page Up"},
    {KEY_LEFT, "Left"},        {KEY_RIGHT, "Right"},
    {KEY_END, "End"},          {KEY_DOWN, "Down"},
    {KEY_PAGEDOWN, "Page Down"}, {KEY_INSERT, "Insert"},
    {KEY_DELETE, "Delete"},
};
// Upper end of the key searches, which try the codes from 1 to this one. The kernel numbers Delete
// 111, so a key added to the table with a higher code stays unseen until this constant is raised
// as well.
constexpr int kHighestPcKey = KEY_DELETE;

// What a key code does, in the operator's words.
constexpr Named kActions[] = {
    {GUI_KEY_ESCAPE, "Esc"},
    {GUI_KEY_ENTER, "Enter"},
    {GUI_KEY_BACKSPACE, "Backspace"},
    {GUI_KEY_SHIFT, "shift (next layout)"},
    {GUI_KEY_LEFT, "Left"},
    {GUI_KEY_RIGHT, "Right"},
    {GUI_KEY_UP, "Up"},
    {GUI_KEY_DOWN, "Down"},
    {GUI_KEY_PGUP, "Page Up"},
    {GUI_KEY_PGDOWN, "Page Down"},
    {GUI_KEY_HOME, "Home"},
    {GUI_KEY_END, "End"},
    {GUI_KEY_INSERT, "Insert"},
    {GUI_KEY_DELETE, "Delete"},
    {KEY_CYCLE_START, "cycle start"},
    {KEY_PAUSE, "pause"},
    {KEY_STOP, "stop and reset"},
    {KEY_NEXT_SCREEN, "next screen"},
    {KEY_SOFT1, "softkey 1"},
    {KEY_SOFT2, "softkey 2"},
    {KEY_SOFT3, "softkey 3"},
    {KEY_SOFT4, "softkey 4"},
    {KEY_SOFT5, "softkey 5"},
    {KEY_SOFT6, "softkey 6"},
    {KEY_SOFT_PAGE, "next softkey page"},
    {KEY_M3, "spindle on clockwise (M3)"},
    {KEY_M4, "spindle on counter-clockwise (M4)"},
    {KEY_M5, "spindle stop (M5)"},
    {KEY_HOMING_MENU, "homing menu"},
    {KEY_SETZERO_MENU, "work zero menu"},
    {KEY_GOZERO_MENU, "go-to-zero menu"},
    {KEY_PROBE_MENU, "probe menu"},
    {KEY_JOG_MODE, "jog mode"},
    {KEY_JOG_SPEED, "jog speed"},
    {KEY_SCREENSHOT, "screenshot"},
    {Key_JogPlus(1), "jog X+"},
    {Key_JogMinus(1), "jog X-"},
    {Key_JogPlus(2), "jog Y+"},
    {Key_JogMinus(2), "jog Y-"},
    {Key_JogPlus(3), "jog Z+"},
    {Key_JogMinus(3), "jog Z-"},
    {Key_JogPlus(4), "jog A+"},
    {Key_JogMinus(4), "jog A-"},
    {Key_JogPlus(5), "jog B+"},
    {Key_JogMinus(5), "jog B-"},
};

struct Column {
  std::string_view title;
  KeyMapContext ctx;
};

KeyMapContext OnScreen(int screen) {
  KeyMapContext c;
  c.screenIndex = screen;
  return c;
}
KeyMapContext InPopup(int kind) {
  KeyMapContext c;
  c.popupKind = kind;
  c.screenIndex = SCREEN_MAIN;
  return c;
}

// The maps the table shows: the production screen, every other screen
// (files, parameters, ports, messages, system share one map) and the pop-ups.
const std::vector<Column>& Columns() {
  // Built at the first call and shared by later ones. The order here is the order of the table's
  // columns: PrintTable takes the titles and the cells from the same vector, so a new entry adds a
  // column to both.
  static const std::vector<Column> columns = {
      {"Production screen", OnScreen(SCREEN_MAIN)}, {"Other screens", OnScreen(SCREEN_FILES)},
      {"Number input", InPopup(POPUP_NUMBER)},      {"Choice list", InPopup(POPUP_CHOICE)},
      {"Program editor", InPopup(POPUP_EDITOR)},    {"Text input", InPopup(POPUP_TEXT)},
  };
  return columns;
}

std::string_view PcKeyName(int code) {
  for (const Named& k : kPcKeys) {
    if (k.code == code) return k.name;
  }
  // An empty name means the code is not in kPcKeys. PrintTable treats that as an error for a
  // mapped key, while KeysFor and RunKeysEverywhere pass over such a key.
  return {};
}

// Codes in this range, both ends included, are the characters themselves: Describe casts the
// action to char to show it.
bool IsCharacter(int action) { return action >= KEY_CHAR_FIRST && action <= KEY_CHAR_LAST; }

// The words for an action; false when there are none.
bool Describe(int action, std::string& out) {
  // A dropped key has a description too, an empty one, so it gives a blank cell and not an error.
  if (action == KEY_DROPPED) {
    out.clear();
    return true;
  }
  if (IsCharacter(action)) {
    out = action == ' ' ? "types a space" : "types `" + std::string(1, static_cast<char>(action)) + "`";
    return true;
  }
  for (const Named& a : kActions) {
    if (a.code == action) {
      out = a.name;
      return true;
    }
  }
  return false;
}

int MapPcKey(int code, const KeyMapContext& ctx) { return KeyMap_Map(KEY_EVENT_FLAG | code, ctx); }

// Puts a backslash before a vertical bar, which would otherwise end the Markdown cell. PrintTable
// applies it to the action words; the key names need no such step, as none in kPcKeys contains a
// bar.
std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '|') out += '\\';
    out += c;
  }
  return out;
}

// The PC key's cell: its name as a code span (a backtick one in a longer span).
std::string KeyCell(std::string_view name) {
  if (name == "`") return "`` ` ``";
  return "`" + std::string(name) + "`";
}

// The PC keys that give this action in every map while a run is active,
// joined by " and ".
std::string RunKeysEverywhere(int action) {
  std::string keys;
  for (int code = 1; code <= kHighestPcKey; ++code) {
    // A key counts if its action is the same in all six maps. One differing column clears the
    // flag, and the && then skips the remaining lookups for that key.
    bool everywhere = true;
    for (const Column& c : Columns()) {
      KeyMapContext running = c.ctx;
      running.runActive = 1;
      everywhere = everywhere && MapPcKey(code, running) == action;
    }
    const std::string_view name = PcKeyName(code);
    if (!everywhere || name.empty()) continue;
    keys += (keys.empty() ? "" : " and ") + KeyCell(name);
  }
  return keys;
}

// Writes the table row by row, then the sentences below it. Rows go out as soon as they are known,
// so a failure can leave the start of the table on stdout, and the exit code has to be checked
// before the output is used.
int PrintTable() {
  const std::vector<Column>& columns = Columns();
  std::printf("| PC key |");
  for (const Column& c : columns) std::printf(" %s |", std::string(c.title).c_str());
  std::printf("\n|---|");
  for (size_t i = 0; i < columns.size(); ++i) std::printf("---|");
  std::printf("\n");
  std::vector<std::string> typingOnly;
  for (int code = 1; code <= kHighestPcKey; ++code) {
    std::vector<int> actions;
    bool any = false;
    // Stays true while the key is dropped or types a character in one of the two text-editing
    // columns. A key that types q there and is dropped in the other four goes to the closing list;
    // one that also types in the number input gets its own row.
    bool onlyTyping = true;
    for (const Column& c : columns) {
      const int a = MapPcKey(code, c.ctx);
      actions.push_back(a);
      any = any || a != KEY_DROPPED;
      const bool editing = c.ctx.popupKind == POPUP_EDITOR || c.ctx.popupKind == POPUP_TEXT;
      if (a != KEY_DROPPED && !(editing && IsCharacter(a))) onlyTyping = false;
    }
    // This test comes before onlyTyping is used, because a key dropped in every column leaves that
    // flag true and would otherwise be listed as a typing key.
    if (!any) continue;
    const std::string_view name = PcKeyName(code);
    // Codes up to kHighestPcKey can lack a name, F12 (88) among them. Should a map start to use
    // one, the table fails here instead of leaving the key out.
    if (name.empty()) {
      std::fprintf(stderr, "keycard: the maps use keyboard code %d, which has no name here\n", code);
      return 1;
    }
    if (onlyTyping) {
      typingOnly.push_back(KeyCell(name));
      continue;
    }
    std::printf("| %s |", KeyCell(name).c_str());
    for (const int a : actions) {
      std::string words;
      if (!Describe(a, words)) {
        std::fprintf(stderr, "keycard: key %s gives code 0x%X, which has no words here\n", std::string(name).c_str(), a);
        return 1;
      }
      std::printf(" %s |", Escaped(words).c_str());
    }
    std::printf("\n");
  }
  std::printf("\nThese keys type their characters in the program editor and the text input and do nothing else:");
  for (size_t i = 0; i < typingOnly.size(); ++i) std::printf("%s %s", i == 0 ? "" : ",", typingOnly[i].c_str());
  std::printf(". Shift types the shifted character (US layout).\n");
  // Asked from the maps like the rows, so the sentence below names whatever keys hold for all
  // columns. With either list empty that sentence would be untrue, so the tool fails instead.
  const std::string stop = RunKeysEverywhere(KEY_STOP);
  const std::string hold = RunKeysEverywhere(KEY_PAUSE);
  if (stop.empty() || hold.empty()) {
    std::fprintf(stderr, "keycard: no PC key stops or holds a run on every screen any more\n");
    return 1;
  }
  std::printf("\nWhile a program, a macro or a guided run is active, %s stops it and %s holds it on every screen "
              "and in every box and pop-up, as on the production screen; in the program editor and the text input "
              "these keys then type nothing.\n",
              stop.c_str(), hold.c_str());
  std::printf("\nThe viewer's own keys: `F12` switches panel mode on and off, in which these PC keys press the "
              "machine panel's keys instead:");
  for (size_t i = 0; i < kFbvPanelModeKeys.size(); ++i) {
    const PanelModeKey& k = kFbvPanelModeKeys[i];
    std::printf("%s `%s` panel key %s", i == 0 ? "" : ",", k.name, FbvPanel_Label(k.key).c_str());
  }
  std::printf("; the `Menu` key pulls the keyboard out and plugs it in again.\n");
  return 0;
}

// The PC keys that give this action in this map, joined by " or ".
std::string KeysFor(int action, const KeyMapContext& ctx) {
  // Tries the codes in rising order, so the keys appear in the kernel's order. Unlike
  // RunKeysEverywhere it looks at one map and returns plain names, and an empty result leaves the
  // reaction to the caller.
  std::string keys;
  for (int code = 1; code <= kHighestPcKey; ++code) {
    if (MapPcKey(code, ctx) != action) continue;
    const std::string_view name = PcKeyName(code);
    if (name.empty()) continue;
    keys += (keys.empty() ? "" : " or ") + std::string(name);
  }
  return keys;
}

// Works out the whole card before printing. The two lambdas note a lost key in missing and carry
// on, so one run reports them all on stderr, and stdout stays empty when the card would have a
// gap.
int PrintCard() {
  const KeyMapContext production = OnScreen(SCREEN_MAIN);
  const KeyMapContext screens = OnScreen(SCREEN_FILES);
  bool missing = false;
  // Lists whichever keys give the action, so a remapped key changes the card without an error; an
  // action with no key left counts as missing.
  auto keys = [&](int action, const KeyMapContext& ctx) {
    std::string k = KeysFor(action, ctx);
    if (k.empty()) {
      std::string words;
      Describe(action, words);
      std::fprintf(stderr, "keycard: no PC key gives \"%s\" any more\n", words.c_str());
      missing = true;
    }
    return k;
  };
  // This key, when it still gives the action.
  auto key = [&](int code, int action, const KeyMapContext& ctx) {
    // For lines that name one particular key even if others give the same action. A different key
    // taking over the action does not help: the card would then name the wrong one.
    if (MapPcKey(code, ctx) == action) return std::string(PcKeyName(code));
    std::fprintf(stderr, "keycard: %s no longer gives code 0x%X\n", std::string(PcKeyName(code)).c_str(), action);
    missing = true;
    return std::string();
  };
  std::string softkeys = keys(KEY_SOFT1, production);
  for (int n = 2; n <= 6; ++n) softkeys += " " + keys(Key_Soft(n), production);
  const std::string arrows = key(KEY_UP, GUI_KEY_UP, screens) + " " + key(KEY_DOWN, GUI_KEY_DOWN, screens) + " " +
                             key(KEY_LEFT, GUI_KEY_LEFT, screens) + " " + key(KEY_RIGHT, GUI_KEY_RIGHT, screens);
  // "Keypad 4/6 2/8 3/9": the keypad's name once.
  std::string jog;
  for (int axis = 1; axis <= 3; ++axis) {
    jog += (axis == 1 ? "" : " ") + keys(Key_JogMinus(axis), production) + "/" + keys(Key_JogPlus(axis), production);
  }
  const std::string keypad = "Keypad ";
  // Searching from index 7 spares the leading "Keypad ". In "Keypad 4/Keypad 6 Keypad 2/Keypad 8"
  // the first hit is at 9 and the erase gives "Keypad 4/6 Keypad 2/Keypad 8"; the search goes on
  // from the same index, where the following text has moved. A text shorter than 7 characters
  // gives npos at once.
  for (size_t at = jog.find(keypad, keypad.size()); at != std::string::npos; at = jog.find(keypad, at)) {
    jog.erase(at, keypad.size());
  }
  struct Line {
    std::string keys;
    std::string_view what;
  };
  const std::vector<Line> lines = {
      {keys(KEY_CYCLE_START, production), "cycle start"},
      {keys(KEY_PAUSE, production), "pause"},
      {keys(KEY_STOP, production), "stop and reset"},
      {softkeys, "the softkeys under the screen"},
      {keys(KEY_NEXT_SCREEN, production), "next screen (production, files, parameters, ...)"},
      {arrows, "move in lists and fields"},
      {key(KEY_ENTER, GUI_KEY_ENTER, screens), "open, confirm"},
      {key(KEY_ESC, GUI_KEY_ESCAPE, screens), "back, cancel"},
      {jog, "jog X-/X+, Y-/Y+, Z-/Z+ (production screen)"},
      {"F12", "viewer: arrows, Enter, Esc and F1-F6 press the machine panel's keys (F12 again: off)"},
  };
  // The check has to stand after the lines are built, since the calls in the initialiser can set
  // missing too.
  if (missing) return 1;
  std::printf("PC keys of the controller (all of them: README.md, \"PC keys\"; the panel's keys take clicks):\n");
  for (const Line& l : lines) std::printf("  %-24s %s\n", l.keys.c_str(), std::string(l.what).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The maps read the home screen from the screen table, as the
  // controller's do once its screens are made.
  Screen_Register(SCREEN_MAIN, {.place = MAIN_SCREEN_PLACE});
  // The mode is taken when there is exactly one argument; with more or fewer, neither mode
  // matches. Exit 2 is for wrong use, apart from the 1 that means the maps and this tool's words
  // no longer agree.
  const std::string_view mode = argc == 2 ? argv[1] : "";
  if (mode == "--card") return PrintCard();
  if (mode == "--table") return PrintTable();
  std::fprintf(stderr, "usage: keycard --card | --table\n");
  return 2;
}
