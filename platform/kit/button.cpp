// The BUTTON widget: a face in the colour of its state (unpressed, pressed,
// disabled) with a 1-pixel bevel, an optional bitmap and its text.
#include <string>

#include "platform/kit/BUTTON.h"
#include "platform/kit/DIALOG.h"
#include "platform/kit/wm_internal.h"

namespace {

// Setters and painter meet in ButtonData: a setter changes it through Change, and Paint draws from
// it with the colours that State picks. Nothing here turns a key or the pointer into a press; the
// button's user calls BUTTON_SetPressed. Fonts and bitmaps are kept as pointers, so they have to
// outlive their use by the button, while the text is copied.
constexpr GUI_COLOR kLight = 0xFFFFFF;
constexpr GUI_COLOR kShadow = 0x404040;

struct ButtonData : KitWidgetData {
  std::string text;
  const GUI_FONT* font = nullptr;
  GUI_COLOR text_[3] = {GUI_BLACK, GUI_BLACK, 0x808080};
  GUI_COLOR bk[3] = {0xD0D0D0, 0xA0A0A0, 0xC0C0C0};
  const GUI_BITMAP* bitmap[3] = {nullptr, nullptr, nullptr};
  int align = GUI_TA_HCENTER | GUI_TA_VCENTER;
  bool pressed = false;
};

// The cast is unchecked: it holds only for windows of kButtonClass, which BUTTON_CreateEx gives a
// ButtonData.
ButtonData& DataOf(const KitWindow& w) { return static_cast<ButtonData&>(*w.data); }

int State(const KitWindow& w) {
  // Disabled wins over pressed, but the flag is kept and shows again once the window is enabled.
  if (!w.enabled) return BUTTON_CI_DISABLED;
  return DataOf(w).pressed ? BUTTON_CI_PRESSED : BUTTON_CI_UNPRESSED;
}

void Paint(KitWindow& w) {
  const ButtonData& d = DataOf(w);
  const int s = State(w);
  const int x1 = Kit_ClientWidth(w) - 1;
  const int y1 = Kit_ClientHeight(w) - 1;
  GUI_SetColor(d.bk[s]);
  GUI_FillRect(0, 0, x1, y1);
  // Bevel: light top-left and dark bottom-right, swapped when pressed.
  GUI_SetColor(d.pressed ? kShadow : kLight);
  GUI_DrawHLine(0, 0, x1);
  GUI_DrawVLine(0, 0, y1);
  GUI_SetColor(d.pressed ? kLight : kShadow);
  // Drawn after the light lines, so these edges own the two corners they share with them.
  GUI_DrawHLine(y1, 0, x1);
  GUI_DrawVLine(x1, 0, y1);
  // A state without its own bitmap borrows the unpressed one; with neither, only face and text are
  // drawn.
  const GUI_BITMAP* bm = d.bitmap[s] ? d.bitmap[s] : d.bitmap[BUTTON_CI_UNPRESSED];
  // Centred on both axes: a bitmap 20 wide on a face 50 wide starts at (50 - 20) / 2 = 15.
  if (bm != nullptr) GUI_DrawBitmap(bm, (x1 + 1 - bm->xSize) / 2, (y1 + 1 - bm->ySize) / 2);
  GUI_SetFont(d.font);
  GUI_SetColor(d.text_[s]);
  // Keeps the face and bitmap visible between the strokes of the text.
  GUI_SetDrawMode(GUI_DRAWMODE_TRANS);
  const GUI_RECT r{2, 1, x1 - 2, y1 - 1};
  GUI_DispStringInRect(d.text.c_str(), &r, d.align);
}

void Describe(const KitWindow& w, KitWinInfo& info) {
  const ButtonData& d = DataOf(w);
  info.text = d.text;
  info.font = d.font;
  info.align = d.align;
  // The order has to match the indexes State returns, as the colour arrays are read with the same
  // i.
  static constexpr const char* kStates[3] = {"unpressed", "pressed", "disabled"};
  for (int i = 0; i < 3; ++i) {
    info.colors[std::string("text.") + kStates[i]] = d.text_[i];
    info.colors[std::string("bk.") + kStates[i]] = d.bk[i];
  }
  info.values["pressed"] = d.pressed ? 1 : 0;
  info.values["state"] = State(w);
}

const KitWidgetClass kButtonClass{"BUTTON", Paint, nullptr, Describe};

template <class Fn>
void Change(WM_HWIN h, Fn fn) {
  Kit_Change<ButtonData>(h, kButtonClass, fn);
}

// Guards the three-entry arrays: with a bad index the setters do nothing and the colour getters
// return GUI_INVALID_COLOR.
bool ValidIndex(int index) { return index >= 0 && index < 3; }

}  // namespace

WM_HWIN BUTTON_CreateEx(int x0, int y0, int xSize, int ySize, WM_HWIN hParent, int winFlags, int /*exFlags*/,
                        int id) {
  KitLock lock;
  auto d = std::make_unique<ButtonData>();
  // The default is read once, here; after that only BUTTON_SetFont changes the button's font.
  d->font = Kit_DefaultFont();
  return Kit_CreateWindow(&kButtonClass, std::move(d), x0, y0, xSize, ySize, hParent, winFlags, id, nullptr);
}

WM_HWIN BUTTON_CreateIndirect(const GUI_WIDGET_CREATE_INFO* info, WM_HWIN hParent, int x0, int y0,
                              WM_CALLBACK* cb) {
  if (info == nullptr) return 0;
  // The position in info counts from x0, y0: x0 = 10 with info->x0 = 5 puts the button at 15 in
  // its parent.
  const WM_HWIN h =
      BUTTON_CreateEx(x0 + info->x0, y0 + info->y0, info->xSize, info->ySize, hParent, WM_CF_SHOW, 0, info->Id);
  BUTTON_SetText(h, info->pName);
  if (cb != nullptr) WM_SetCallback(h, cb);
  return h;
}

void BUTTON_SetText(WM_HWIN h, const char* text) {
  // A std::string must not be assigned a null pointer, so null is turned into an empty text.
  Change(h, [&](ButtonData& d) { d.text = text ? text : ""; });
}
void BUTTON_SetFont(WM_HWIN h, const GUI_FONT* font) {
  if (font == nullptr) return;
  Change(h, [&](ButtonData& d) { d.font = font; });
}
void BUTTON_SetTextColor(WM_HWIN h, int index, GUI_COLOR color) {
  if (ValidIndex(index)) Change(h, [&](ButtonData& d) { d.text_[index] = color; });
}
void BUTTON_SetBkColor(WM_HWIN h, int index, GUI_COLOR color) {
  if (ValidIndex(index)) Change(h, [&](ButtonData& d) { d.bk[index] = color; });
}
GUI_COLOR BUTTON_GetTextColor(WM_HWIN h, int index) {
  KitLock lock;
  const auto* d = Kit_Data<ButtonData>(h, kButtonClass);
  return (d && ValidIndex(index)) ? d->text_[index] : GUI_INVALID_COLOR;
}
GUI_COLOR BUTTON_GetBkColor(WM_HWIN h, int index) {
  KitLock lock;
  const auto* d = Kit_Data<ButtonData>(h, kButtonClass);
  return (d && ValidIndex(index)) ? d->bk[index] : GUI_INVALID_COLOR;
}
void BUTTON_SetPressed(WM_HWIN h, int pressed) {
  Change(h, [&](ButtonData& d) { d.pressed = pressed != 0; });
}
int BUTTON_IsPressed(WM_HWIN h) {
  KitLock lock;
  const auto* d = Kit_Data<ButtonData>(h, kButtonClass);
  // Reports the flag alone, so a disabled button can still answer 1.
  return (d && d->pressed) ? 1 : 0;
}
void BUTTON_SetTextAlign(WM_HWIN h, int align) {
  Change(h, [&](ButtonData& d) { d.align = align; });
}
void BUTTON_SetBitmap(WM_HWIN h, int index, const GUI_BITMAP* bitmap) {
  if (ValidIndex(index)) Change(h, [&](ButtonData& d) { d.bitmap[index] = bitmap; });
}
