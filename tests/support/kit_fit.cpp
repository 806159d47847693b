// Text fit of the window kit's tests: where a widget draws a line of text
// (its alignment, frame and padding, as the kit paints it), whether every
// set pixel of its glyphs lands inside what the widget shows, and the shown
// widgets whose text does not (see platform/kit/KitTest.h).
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit/KitTest.h"
#include "platform/kit/kit_font.h"

namespace {

int Width(const GUI_RECT& r) { return r.x1 - r.x0 + 1; }

// The columns of a glyph's bitmap that hold a set pixel: first and last, or
// false when none does.
bool InkColumns(const GUI_CHARINFO& g, int* first, int* last) {
  if (g.rows == nullptr) return false;
  bool any = false;
  for (int x = 0; x < g.w; ++x) {
    for (int y = 0; y < g.h; ++y) {
      if ((g.rows[y * g.bytesPerRow + x / 8] & (0x80 >> (x % 8))) == 0) continue;
      if (!any) *first = x;
      *last = x;
      any = true;
      break;
    }
  }
  return any;
}

void Walk(WM_HWIN h, std::vector<std::string>& out) {
  const KitWinInfo w = KitTest_Window(h);
  if (!w.valid || !w.shown) return;
  std::string why;
  if (!w.text.empty() && !KitTest_TextFits(w, w.text, &why)) {
    out.push_back(w.kind + " " + std::to_string(w.id) + " at " + std::to_string(w.rect.x0) + "," +
                  std::to_string(w.rect.y0) + ": " + why);
  }
  for (WM_HWIN child : w.children) Walk(child, out);
}

}  // namespace

int KitTest_TextWidth(const GUI_FONT* font, const std::string& text) {
  if (font == nullptr) return 0;
  const GUI_FONT* was = GUI_SetFont(font);
  const int width = GUI_GetStringDistX(text.c_str());
  GUI_SetFont(was);
  return width;
}

bool KitTest_TextInk(const GUI_FONT* font, const std::string& text, int* left, int* right) {
  if (font == nullptr) return false;
  bool any = false;
  int pen = 0;
  uint16_t code = 0;
  for (const char* s = text.c_str(); const int n = GUI_NextChar(s, &code); s += n) {
    const GUI_CHARINFO* g = GUI_FontFindGlyph(*font, code);
    if (g == nullptr) continue;
    int first = 0, last = 0;
    if (InkColumns(*g, &first, &last)) {
      const int l = pen + g->dx + first, r = pen + g->dx + last;
      *left = any && *left < l ? *left : l;
      *right = any && *right > r ? *right : r;
      any = true;
    }
    pen += g->advance;
  }
  return any;
}

bool KitTest_TextFits(const KitWinInfo& w, const std::string& text, std::string* why) {
  const int width = Width(w.client);
  const int h = w.align & GUI_TA_HORIZONTAL;
  const int advance = KitTest_TextWidth(w.font, text);
  // The columns the widget shows text in, and where the pen starts.
  int shown0 = 0, shown1 = width - 1, pen = 0;
  if (w.kind == "TEXT" || w.kind == "BUTTON") {
    // Inside the button's bevel and a pixel of air; a text widget uses all.
    if (w.kind == "BUTTON") shown0 = 2, shown1 = width - 3;
    pen = h == GUI_TA_RIGHT    ? shown1 - advance + 1
          : h == GUI_TA_HCENTER ? shown0 + (shown1 - shown0 + 1 - advance) / 2
                                : shown0;
  } else if (w.kind == "EDIT") {
    // Inside the frame and a pixel of air, so no glyph touches the frame.
    shown0 = 2, shown1 = width - 3;
    pen = h == GUI_TA_RIGHT ? width - 2 - advance : h == GUI_TA_HCENTER ? (width - advance) / 2 : 2;
  } else {
    return true;
  }
  int left = 0, right = 0;
  if (!KitTest_TextInk(w.font, text, &left, &right)) return true;
  if (pen + left >= shown0 && pen + right <= shown1) return true;
  if (why != nullptr) {
    *why = "\"" + text + "\" is drawn over columns " + std::to_string(pen + left) + ".." +
           std::to_string(pen + right) + " of " + std::to_string(shown0) + ".." + std::to_string(shown1) +
           " (advance " + std::to_string(advance) + " px)";
  }
  return false;
}

std::vector<std::string> KitTest_Overflows(WM_HWIN root) {
  std::vector<std::string> out;
  Walk(root, out);
  return out;
}
