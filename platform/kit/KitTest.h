// Test surface of the window kit. The first calls are the kit's own (kit
// core); the KitTest_* calls live in the test library `kittest` (PNG files,
// goldens), which only tests link.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "platform/kit/GUI.h"
#include "platform/kit/WM.h"

// ---- Kit core.
// Back to the state before GUI_Init: no GUI thread, no port, no driver, null
// display, empty post queue, drop count 0, no memory devices, and the calling
// thread's context at its defaults. Nothing may draw meanwhile.
void GUI_KitReset();
// Lock entries of the calling thread (0 outside the kit lock).
int GUI_LockDepth();

// Read-back of one window. Kinds fill what they have: texts, colours by
// name and state ("bk", "text.pressed", ...), numbers ("sel", "cursor",
// "value", "first", ...) and rows of cells.
struct KitWinInfo {
  bool valid = false;
  std::string kind;  // "" for a plain window
  WM_HWIN parent = 0;
  int id = 0;
  GUI_RECT rect{0, 0, -1, -1};    // screen coordinates
  GUI_RECT client{0, 0, -1, -1};  // screen coordinates
  bool visible = false;           // its own flag
  bool shown = false;             // it and every ancestor visible
  bool enabled = false;
  bool focused = false;
  bool stayOnTop = false;
  int flags = 0;
  long paintCount = 0;
  std::vector<WM_HWIN> children;  // back to front
  std::string text;
  const GUI_FONT* font = nullptr;
  int align = 0;
  std::map<std::string, GUI_COLOR> colors;
  std::map<std::string, long> values;
  std::vector<std::vector<std::string>> rows;
};
// Nothing valid for 0 or a deleted handle.
KitWinInfo KitTest_Window(WM_HWIN h);
// Keys stored and not yet delivered.
int KitTest_PendingKeys();

// ---- kittest library.
// An RGB picture of display indices read back from the display.
struct KitImage {
  int w = 0;
  int h = 0;
  std::vector<LCD_PIXELINDEX> px;  // row-major
};
KitImage KitTest_Capture(int x0, int y0, int w, int h);
// Writes the picture as an 8-bit RGB PNG (through LCD_Index2Color), with an
// optional "fonts" text.
bool KitTest_SavePng(const KitImage& img, const std::string& path, const std::string& fonts = "");
// Reads an 8-bit RGB PNG (colours back to indices) and its "fonts" text;
// false when it is missing or not one.
bool KitTest_LoadPng(const std::string& path, KitImage* img, std::string* fonts = nullptr);
// Compares the picture with tests/golden/<name>.png pixel for pixel. With
// KIT_UPDATE_GOLDEN=1 the golden is rewritten instead (tagged with the font
// fingerprint). Returns "" on a match, else the failure, which names the
// command that regenerates the golden; on a mismatch the actual and a diff
// picture go to build/test-artifacts/ and the message names them. A golden
// made with other fonts fails like any other difference: a font change
// must be looked at. The one result beginning "skip:" comes when the fonts
// differ because the CJK font package is missing (its characters are boxes).
// `fonts` names the fonts the picture shows (KitTest_FontFingerprint).
std::string KitTest_ComparePng(const KitImage& img, const std::string& name, const std::string& fonts = "");
// As KitTest_ComparePng with the golden's path given; `name` names the
// pictures left for review.
std::string KitTest_CompareWithFile(const KitImage& img, const std::string& golden, const std::string& name,
                                    const std::string& fonts = "");
// The command that reruns the running test with KIT_UPDATE_GOLDEN=1.
std::string KitTest_RegenerateCommand();
// A short text that changes whenever a glyph of the fonts changes.
std::string KitTest_FontFingerprint(std::initializer_list<const GUI_FONT*> fonts);
// ---- Text fit (kittest).
// Width in pixels of one line of text in the font (its glyphs' advances; 0
// for no font).
int KitTest_TextWidth(const GUI_FONT* font, const std::string& text);
// The first and last column holding a set pixel of the text drawn with its
// pen at 0 (a glyph may reach left of its pen or past its advance); false
// when the text sets no pixel.
bool KitTest_TextInk(const GUI_FONT* font, const std::string& text, int* left, int* right);
// Whether every set pixel of one line of text lands inside the columns the
// widget shows text in, placed by its font and alignment as it paints:
// TEXT all its width, BUTTON and EDIT inside their bevel or frame and a
// pixel of air. Other kinds: true. On false, why (when given) says which
// columns it needs.
bool KitTest_TextFits(const KitWinInfo& w, const std::string& text, std::string* why = nullptr);
// Every shown TEXT, BUTTON and EDIT under root (root included) whose text
// does not fit, described with its kind, id, place and columns.
std::vector<std::string> KitTest_Overflows(WM_HWIN root);
// Folder for pictures left for review (made when missing).
std::string KitTest_ArtifactDir();
