// The widget gallery: every widget of the kit in each of its states, frames
// active and inactive, the three text alignments, and mock-ups of the
// softkey bar and the choice list as the screens use them.
#include "tools/kitdemo/gallery.h"

#include <array>
#include <cstdio>

#include "platform/kit/BUTTON.h"
#include "platform/kit/EDIT.h"
#include "platform/kit/FRAMEWIN.h"
#include "platform/kit/HEADER.h"
#include "platform/kit/LISTBOX.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/kit/MULTIEDIT.h"
#include "platform/kit/SCROLLBAR.h"
#include "platform/kit/TEXT.h"
#include "platform/kit/WINDOW.h"

namespace {

// Handles of the gallery built last. The functions below fill it in and KitDemo_GalleryHandles
// lends it out; captions and mock-ups have no entry here.
KitDemoGallery gGallery{};

constexpr GUI_COLOR kGalleryBk = 0x606060;
constexpr GUI_COLOR kPanelBk = 0xE8E8E8;

// Makes a white label 4 pixels taller than the font, with the text centred in that height.
// Captions share the id 0, so they cannot be told apart by id.
WM_HWIN Caption(WM_HWIN parent, int x, int y, int w, const char* text, const GUI_FONT* font) {
  const WM_HWIN t = TEXT_CreateEx(x, y, w, font->ySize + 4, parent, WM_CF_SHOW, GUI_TA_LEFT | GUI_TA_VCENTER, 0, text);
  TEXT_SetFont(t, font);
  TEXT_SetTextColor(t, GUI_WHITE);
  return t;
}

// The first two frames are made with the same active flag and differ by where the focus goes; the
// third is made without the flag.
void Frames(WM_HWIN root, const GUI_FONT* font) {
  gGallery.frameActive =
      FRAMEWIN_CreateEx(10, 10, 300, 120, root, WM_CF_SHOW, FRAMEWIN_CF_ACTIVE, 10, "Active frame", nullptr);
  gGallery.frameInactive =
      FRAMEWIN_CreateEx(320, 10, 300, 120, root, WM_CF_SHOW, FRAMEWIN_CF_ACTIVE, 11, "Inactive frame", nullptr);
  const WM_HWIN plain = FRAMEWIN_CreateEx(630, 10, 380, 120, root, WM_CF_SHOW, 0, 12, "Centred title, grey client", nullptr);
  for (WM_HWIN f : {gGallery.frameActive, gGallery.frameInactive, plain}) FRAMEWIN_SetFont(f, font);
  FRAMEWIN_SetTextAlign(plain, GUI_TA_HCENTER | GUI_TA_VCENTER);
  FRAMEWIN_SetClientColor(plain, 0x808080);
  // The focused edit makes its frame active and shows its cursor.
  const WM_HWIN inside = EDIT_CreateEx(10, 10, 200, 30, gGallery.frameActive, WM_CF_SHOW, 0, 13, 20);
  EDIT_SetFont(inside, font);
  EDIT_SetText(inside, "Focused edit");
  // Characters count from 0, so 7 is the space after "Focused".
  EDIT_SetCursorAtChar(inside, 7);
  WM_SetFocus(inside);
  const WM_HWIN t = TEXT_CreateEx(10, 10, 280, 30, gGallery.frameInactive, WM_CF_SHOW, GUI_TA_LEFT | GUI_TA_VCENTER, 14,
                                  "No focus inside");
  TEXT_SetFont(t, font);
  const WM_HWIN t2 = TEXT_CreateEx(10, 10, 360, 30, plain, WM_CF_SHOW, GUI_TA_LEFT | GUI_TA_VCENTER, 15,
                                   "Frame without the active flag");
  TEXT_SetFont(t2, font);
  TEXT_SetTextColor(t2, GUI_WHITE);
}

void Texts(WM_HWIN root, const GUI_FONT* font) {
  Caption(root, 10, 140, 300, "TEXT 12 / 13 / 14, colours", font);
  const WM_HWIN panel = WINDOW_CreateEx(10, 165, 300, 150, root, WM_CF_SHOW, 0, 20, nullptr);
  WINDOW_SetBkColor(panel, kPanelBk);
  // One index runs through both arrays, the ids from 21 and gGallery.texts, so a further alignment
  // needs a name and a place in texts. The labels stand at y 5, 40 and 75, which leaves 110 for
  // the coloured one.
  constexpr std::array<int, 3> kAligns = {GUI_TA_LEFT | GUI_TA_VCENTER, GUI_TA_RIGHT | GUI_TA_VCENTER,
                                          GUI_TA_HCENTER | GUI_TA_VCENTER};
  constexpr std::array<const char*, 3> kNames = {"left 12", "right 13", "centre 14"};
  for (size_t i = 0; i < kAligns.size(); ++i) {
    const WM_HWIN t = TEXT_CreateEx(5, 5 + static_cast<int>(i) * 35, 290, 30, panel, WM_CF_SHOW, kAligns[i],
                                    21 + static_cast<int>(i), kNames[i]);
    TEXT_SetFont(t, font);
    // White on the grey panel makes the whole 290-pixel box visible, so the alignment can be
    // judged against its edges.
    TEXT_SetBkColor(t, 0xFFFFFF);
    gGallery.texts[i] = t;
  }
  const WM_HWIN coloured = TEXT_CreateEx(5, 110, 290, 30, panel, WM_CF_SHOW, GUI_TA_HCENTER | GUI_TA_VCENTER, 24,
                                         "red on yellow");
  TEXT_SetFont(coloured, font);
  TEXT_SetTextColor(coloured, GUI_RED);
  TEXT_SetBkColor(coloured, GUI_YELLOW);
}

void Buttons(WM_HWIN root, const GUI_FONT* font) {
  Caption(root, 320, 140, 300, "BUTTON unpressed / pressed / disabled", font);
  constexpr std::array<const char*, 3> kNames = {"Unpressed", "Pressed", "Disabled"};
  for (int i = 0; i < 3; ++i) {
    const WM_HWIN b = BUTTON_CreateEx(320 + i * 100, 165, 95, 40, root, WM_CF_SHOW, 0, 30 + i);
    BUTTON_SetFont(b, font);
    BUTTON_SetText(b, kNames[static_cast<size_t>(i)]);
    gGallery.buttons[i] = b;
  }
  // The states are set by index after the loop, so the order of kNames must match: 1 is pressed, 2
  // is disabled.
  BUTTON_SetPressed(gGallery.buttons[1], 1);
  WM_DisableWindow(gGallery.buttons[2]);
  // Coloured states as the choice list sets them.
  const WM_HWIN c = BUTTON_CreateEx(320, 215, 295, 40, root, WM_CF_SHOW, 0, 33);
  BUTTON_SetFont(c, font);
  BUTTON_SetText(c, "Pressed, white on blue");
  BUTTON_SetTextColor(c, BUTTON_CI_PRESSED, GUI_WHITE);
  // Blue is the high byte of a GUI_COLOR: 0x804000 is blue 0x80, green 0x40, red 0. The colours
  // are set for the pressed state alone, so they show once the next call presses the button.
  BUTTON_SetBkColor(c, BUTTON_CI_PRESSED, 0x804000);
  BUTTON_SetPressed(c, 1);
}

void Lists(WM_HWIN root, const GUI_FONT* font) {
  Caption(root, 630, 140, 380, "LISTBOX, SCROLLBAR", font);
  // The list is passed without a count; the closing nullptr ends it and must stay last.
  static constexpr const char* kItems[] = {"first row", "second row", "third row", "fourth row", "fifth row",
                                           "sixth row", "seventh row", "eighth row", nullptr};
  // Five font heights for eight rows, so the list cannot show them all and has a reason to scroll.
  // The selection below, index 6, is the seventh row, which lies past the first five.
  gGallery.listbox = LISTBOX_CreateEx(630, 165, 200, 5 * font->ySize, root, WM_CF_SHOW, 0, 40, kItems);
  LISTBOX_SetFont(gGallery.listbox, font);
  LISTBOX_SetAutoScrollV(gGallery.listbox, 1);
  LISTBOX_SetSel(gGallery.listbox, 6);
  gGallery.scrollV = SCROLLBAR_CreateEx(850, 165, 20, 150, root, WM_CF_SHOW, SCROLLBAR_CF_VERTICAL, 41);
  SCROLLBAR_SetNumItems(gGallery.scrollV, 40);
  SCROLLBAR_SetPageSize(gGallery.scrollV, 10);
  // With 40 items and 10 to a page the value can run from 0 to 30, so 15 puts the thumb halfway.
  // The horizontal bar shows the other case, a thumb at its start.
  SCROLLBAR_SetValue(gGallery.scrollV, 15);
  gGallery.scrollH = SCROLLBAR_CreateEx(880, 165, 130, 20, root, WM_CF_SHOW, 0, 42);
  SCROLLBAR_SetNumItems(gGallery.scrollH, 10);
  SCROLLBAR_SetPageSize(gGallery.scrollH, 5);
  SCROLLBAR_SetValue(gGallery.scrollH, 0);
}

void Edits(WM_HWIN root, const GUI_FONT* font) {
  Caption(root, 10, 330, 600, "EDIT enabled / disabled / numeric / password", font);
  for (int i = 0; i < 4; ++i) {
    const WM_HWIN e = EDIT_CreateEx(10 + i * 150, 355, 145, 30, root, WM_CF_SHOW, 0, 60 + i, 11);
    EDIT_SetFont(e, font);
    gGallery.edits[i] = e;
  }
  EDIT_SetText(gGallery.edits[0], "enabled");
  EDIT_SetText(gGallery.edits[1], "disabled");
  WM_DisableWindow(gGallery.edits[1]);
  EDIT_SetTextAlign(gGallery.edits[2], GUI_TA_RIGHT | GUI_TA_VCENTER);
  // Starts at 12.345 with three decimals, between the two limits. The longest value, -999.999,
  // takes 8 of the 11 characters allowed when the edit was made.
  EDIT_SetFloatMode(gGallery.edits[2], 12.345f, -999.999f, 999.999f, 3, 0);
  EDIT_SetPasswordMode(gGallery.edits[3], 1);
  EDIT_SetText(gGallery.edits[3], "secret");
}

void Lines(WM_HWIN root, const GUI_FONT* font) {
  Caption(root, 10, 395, 600, "MULTIEDIT, LISTVIEW with HEADER", font);
  gGallery.multiedit = MULTIEDIT_CreateEx(10, 420, 290, 125, root, WM_CF_SHOW, 0, 70, 0,
                                          "G0 X0 Y0\nG1 X10.5 F300\nG2 X20 Y10 R5\nM30");
  MULTIEDIT_SetFont(gGallery.multiedit, font);
  gGallery.listview = LISTVIEW_CreateEx(310, 420, 300, 125, root, WM_CF_SHOW, 0, 71);
  LISTVIEW_SetFont(gGallery.listview, font);
  HEADER_SetFont(LISTVIEW_GetHeader(gGallery.listview), font);
  // The columns come before the rows, because a row brings one text per column. Their widths, 60 +
  // 140 + 100, fill the view's 300 pixels.
  LISTVIEW_AddColumn(gGallery.listview, 60, "No.", GUI_TA_HCENTER | GUI_TA_VCENTER);
  LISTVIEW_AddColumn(gGallery.listview, 140, "Name", GUI_TA_LEFT | GUI_TA_VCENTER);
  LISTVIEW_AddColumn(gGallery.listview, 100, "Value", GUI_TA_RIGHT | GUI_TA_VCENTER);
  LISTVIEW_SetGridVis(gGallery.listview, 1);
  static constexpr const char* kRows[][3] = {
      {"1", "feed", "3000"}, {"2", "spindle", "12000"}, {"3", "tool", "4"}, {"4", "offset", "-0.125"}};
  for (const auto& row : kRows) LISTVIEW_AddRow(gGallery.listview, row);
  LISTVIEW_SetSel(gGallery.listview, 1);
  // Column 2 and row 3, both counted from 0, are the cell "-0.125". Index 0 is the colour of an
  // unselected cell, which applies here as the selection is on row 1.
  LISTVIEW_SetItemTextColor(gGallery.listview, 2, 3, 0, GUI_RED);  // a cell's own colour wins
}

// Eight item buttons and a scroll bar beside them, the third one selected.
void ChoiceListMock(WM_HWIN root, const GUI_FONT* font) {
  Caption(root, 630, 330, 380, "Choice list mock-up", font);
  // Six buttons 30 pixels apart and 28 high end at 355 + 150 + 28 = 533, the same as the bar's 355
  // + 178. Their right edge, 630 + 160, is the bar's x, so a change to one needs the other.
  for (int i = 0; i < 6; ++i) {
    const WM_HWIN b = BUTTON_CreateEx(630, 355 + i * 30, 160, 28, root, WM_CF_SHOW | WM_CF_STAYONTOP, 0, 368 + i);
    char text[24];
    std::snprintf(text, sizeof text, "Choice %d", i + 1);
    BUTTON_SetFont(b, font);
    BUTTON_SetText(b, text);
    BUTTON_SetTextColor(b, BUTTON_CI_PRESSED, GUI_WHITE);
    BUTTON_SetBkColor(b, BUTTON_CI_PRESSED, 0x804000);
    BUTTON_SetPressed(b, i == 2);
  }
  const WM_HWIN bar = SCROLLBAR_CreateEx(790, 355, 16, 178, root, WM_CF_SHOW | WM_CF_STAYONTOP, SCROLLBAR_CF_VERTICAL, 0);
  // Fixed values for a list of twelve with six in view, starting at item 2; nothing links the bar
  // to the buttons.
  SCROLLBAR_SetNumItems(bar, 12);
  SCROLLBAR_SetPageSize(bar, 6);
  SCROLLBAR_SetValue(bar, 2);
}

// The bottom band: "<", six softkeys and ">", the second one pressed.
void SoftkeyBarMock(WM_HWIN root, const GUI_FONT* font) {
  const WM_HWIN bar = WINDOW_CreateEx(0, 555, 1024, 45, root, WM_CF_SHOW, 0, 50, nullptr);
  WINDOW_SetBkColor(bar, GUI_BLACK);
  constexpr std::array<const char*, 8> kLabels = {"<", "Run", "Files", "Params", "Ports", "Messages", "System", ">"};
  int x = 2;
  for (size_t i = 0; i < kLabels.size(); ++i) {
    // The narrow arrows and wide softkeys fill the band exactly: with gaps of 6 the buttons start
    // at 2, 48, 204, 360, 516, 672, 828 and 984, and the last ends at 1024.
    const int w = (i == 0 || i == 7) ? 40 : 150;
    const WM_HWIN b = BUTTON_CreateEx(x, 2, w, 40, bar, WM_CF_SHOW, 0, 51 + static_cast<int>(i));
    BUTTON_SetFont(b, font);
    BUTTON_SetText(b, kLabels[i]);
    // Index 0 is "<", so 2 is the second softkey, "Files".
    BUTTON_SetPressed(b, i == 2);
    x += w + 6;
  }
}

}  // namespace

// Clears the handles, then makes the root first, since the other parts are its children. A second
// call overwrites the handles of the first, so a caller that still needs the earlier root must
// keep the returned value.
WM_HWIN KitDemo_BuildGallery(const GUI_FONT* font) {
  gGallery = KitDemoGallery{};
  gGallery.root = WINDOW_CreateEx(0, 0, LCD_XSIZE, LCD_YSIZE, 0, WM_CF_SHOW, 0, 1, nullptr);
  WINDOW_SetBkColor(gGallery.root, kGalleryBk);
  Frames(gGallery.root, font);
  Texts(gGallery.root, font);
  Buttons(gGallery.root, font);
  Lists(gGallery.root, font);
  Edits(gGallery.root, font);
  Lines(gGallery.root, font);
  ChoiceListMock(gGallery.root, font);
  SoftkeyBarMock(gGallery.root, font);
  return gGallery.root;
}

// Returns a reference to the shared record, not a copy: it is empty before the first build, and a
// later build changes what the caller sees.
const KitDemoGallery& KitDemo_GalleryHandles() { return gGallery; }
