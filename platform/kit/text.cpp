// Window kit text: glyph lookup, the double-byte encoding, measuring and
// drawing strings with alignment, and whole-character string helpers.
#include <algorithm>
#include <cstring>

#include "platform/kit/GUI.h"
#include "platform/kit/kit_internal.h"

// Decodes zero-terminated strings in which a byte below 0x80 is a character and a higher one
// starts a two-byte character, then maps the codes to glyphs for measuring and drawing. Measuring,
// drawing and the byte helpers all loop on this one decoder until it returns 0, so they agree on
// where a string ends, even at a lead byte cut off by the terminator. When it returns 0 the code
// is left untouched. Drawing takes font, colours and origin from the thread's kit context, so
// these must be set first.
int GUI_NextChar(const char* s, uint16_t* code) {
  const auto b0 = static_cast<uint8_t>(s[0]);
  if (b0 == 0) return 0;
  if (b0 < 0x80) {
    *code = b0;
    return 1;
  }
  const auto b1 = static_cast<uint8_t>(s[1]);
  if (b1 == 0) return 0;
  *code = static_cast<uint16_t>(b0 * 256 + b1);
  return 2;
}

namespace {

int Advance(const GUI_FONT& font, uint16_t code) {
  const GUI_CHARINFO* g = GUI_FontFindGlyph(font, code);
  // A missing glyph has no width, and DrawText skips it too, so measured and drawn widths agree.
  return g ? g->advance : 0;
}

int StringWidth(const GUI_FONT* font, const char* s) {
  if (font == nullptr || s == nullptr) return 0;
  int w = 0;
  uint16_t code = 0;
  for (int n; (n = GUI_NextChar(s, &code)) > 0; s += n) w += Advance(*font, code);
  return w;
}

// Draws the text with its cell's top left at (x, y), screen coordinates.
void DrawText(const KitDrawScope& scope, const GUI_FONT& font, const char* s, int x, int y) {
  KitContext& ctx = Kit_Context();
  const int mode = ctx.drawMode & 3;
  const LCD_PIXELINDEX fg = ctx.fgIndex;
  // Copied before the loop, which changes fgIndex for a while to paint the cell. Clear glyph bits
  // take entry 0 and set bits entry 1.
  const LCD_PIXELINDEX palette[2] = {ctx.bkIndex, ctx.fgIndex};
  uint16_t code = 0;
  // Drawing stops once x passes the clip's right edge; characters left of the clip are still
  // walked, since their advances place the later ones.
  for (int n; (n = GUI_NextChar(s, &code)) > 0 && x <= scope.area.x1; s += n) {
    const GUI_CHARINFO* g = GUI_FontFindGlyph(font, code);
    if (g == nullptr) continue;
    if (mode == GUI_DRAWMODE_NORMAL && g->advance > 0) {
      // Normal text paints its cell's background, then the glyph's set bits.
      ctx.fgIndex = ctx.bkIndex;
      scope.ClippedFill(x, y, x + g->advance - 1, y + font.ySize - 1);
      ctx.fgIndex = fg;
      ctx.drawMode = GUI_DRAWMODE_TRANS;
    }
    if (g->rows != nullptr && g->w > 0 && g->h > 0) {
      scope.ClippedBitmap(x + g->dx, y + g->dy, g->w, g->h, 1, g->bytesPerRow, g->rows, palette);
    }
    // Restored for each character, so the next one paints its own cell background again.
    ctx.drawMode = mode;
    x += g->advance;
  }
}

}  // namespace

const GUI_CHARINFO* GUI_FontFindGlyph(const GUI_FONT& font, uint16_t code) {
  if (font.ranges == nullptr) return nullptr;
  const GUI_FONT_RANGE* first = font.ranges;
  const GUI_FONT_RANGE* last = font.ranges + font.numRanges;
  const GUI_FONT_RANGE* r =
      std::lower_bound(first, last, code, [](const GUI_FONT_RANGE& range, uint16_t c) { return range.last < c; });
  // The search needs ranges sorted by their last code and finds the first that ends at or after
  // the code. The code may still lie in a gap: with ranges 0x20-0x7E and 0xA0-0xFF, 0x90 finds the
  // second and is rejected.
  if (r == last || code < r->first || r->glyphs == nullptr) return nullptr;
  return &r->glyphs[code - r->first];
}

int GUI_GetStringDistX(const char* s) { return StringWidth(Kit_Context().font, s); }

std::string GUI_FitStringEnd(const GUI_FONT* font, const char* s, int width) {
  if (s == nullptr) return "";
  if (StringWidth(font, s) <= width) return s;
  constexpr const char* kMark = "..";
  const int room = width - StringWidth(font, kMark);
  // Characters are dropped from the front until the rest fits. With glyphs 10 wide, a mark of 20
  // and a width of 50, "ABCDEFG" becomes "..EFG". The step of at least one byte gets past a lone
  // lead byte, which would otherwise stall the loop.
  const char* tail = s;
  while (*tail != '\0' && StringWidth(font, tail) > room) tail += std::max(GUI_DB_CharLen(tail), 1);
  return std::string(kMark) + tail;
}

int GUI_GetFontDistY() {
  const GUI_FONT* font = Kit_Context().font;
  return font ? font->ySize : 0;
}

void GUI_DispStringAt(const char* s, int x, int y) {
  const KitContext& ctx = Kit_Context();
  if (s == nullptr || ctx.font == nullptr) return;
  const int w = StringWidth(ctx.font, s);
  const int h = ctx.font->ySize;
  // x is the left edge, the last column or the centre; y the top row, the
  // last row or the centre.
  switch (ctx.textAlign & GUI_TA_HORIZONTAL) {
    case GUI_TA_RIGHT:
      // The last column is inclusive: x = 99 and a width of 10 give columns 90 to 99.
      x -= w - 1;
      break;
    case GUI_TA_HCENTER:
      x -= w / 2;
      break;
    default:
      break;
  }
  switch (ctx.textAlign & GUI_TA_VERTICAL) {
    case GUI_TA_BOTTOM:
      y -= h - 1;
      break;
    case GUI_TA_VCENTER:
      y -= h / 2;
      break;
    default:
      break;
  }
  KitDrawScope scope;
  if (scope.Empty()) return;
  DrawText(scope, *ctx.font, s, x + ctx.originX, y + ctx.originY);
}

void GUI_DispStringInRect(const char* s, const GUI_RECT* rect, int align) {
  const KitContext& ctx = Kit_Context();
  if (s == nullptr || rect == nullptr || ctx.font == nullptr) return;
  const int w = StringWidth(ctx.font, s);
  const int h = ctx.font->ySize;
  int x = rect->x0;
  int y = rect->y0;
  switch (align & GUI_TA_HORIZONTAL) {
    case GUI_TA_RIGHT:
      x = rect->x1 - w + 1;
      break;
    case GUI_TA_HCENTER:
      // Both edges belong to the rectangle, hence the + 1: 0 to 99 with a text of 20 starts at 40.
      // A wider text starts left of the rectangle and is clipped on both sides.
      x = rect->x0 + (rect->x1 - rect->x0 + 1 - w) / 2;
      break;
    default:
      break;
  }
  switch (align & GUI_TA_VERTICAL) {
    case GUI_TA_BOTTOM:
      y = rect->y1 - h + 1;
      break;
    case GUI_TA_VCENTER:
      y = rect->y0 + (rect->y1 - rect->y0 + 1 - h) / 2;
      break;
    default:
      break;
  }
  KitDrawScope scope;
  // The clip area is in screen coordinates, so the rectangle is shifted by the origin before the
  // two are intersected.
  const GUI_RECT r{rect->x0 + ctx.originX, rect->y0 + ctx.originY, rect->x1 + ctx.originX, rect->y1 + ctx.originY};
  scope.area = Kit_Intersect(scope.area, r);
  if (scope.Empty()) return;
  DrawText(scope, *ctx.font, s, x + ctx.originX, y + ctx.originY);
}

int GUI_DB_CharLen(const char* s) {
  uint16_t code = 0;
  return s ? GUI_NextChar(s, &code) : 0;
}

int GUI_DB_NumChars(const char* s) {
  if (s == nullptr) return 0;
  int count = 0;
  uint16_t code = 0;
  for (int n; (n = GUI_NextChar(s, &code)) > 0; s += n) ++count;
  return count;
}

int GUI_DB_ByteOffset(const char* s, int nChars) {
  if (s == nullptr) return 0;
  int bytes = 0;
  uint16_t code = 0;
  // A count beyond the text gives the length of its whole characters, and a count of 0 or less
  // gives 0.
  for (int n; nChars > 0 && (n = GUI_NextChar(s + bytes, &code)) > 0; --nChars) bytes += n;
  return bytes;
}

int GUI_DB_CopyWhole(char* dst, size_t size, const char* src) {
  if (dst == nullptr || size == 0) return 0;
  size_t used = 0;
  uint16_t code = 0;
  if (src != nullptr) {
    // The strict comparison leaves a byte for the terminator: with size 4, two double-byte
    // characters yield one, and the result is 2.
    for (int n; (n = GUI_NextChar(src + used, &code)) > 0 && used + static_cast<size_t>(n) < size;) {
      used += static_cast<size_t>(n);
    }
    // The regions may overlap, and the move must precede the terminator, which could land inside
    // the source.
    std::memmove(dst, src, used);
  }
  dst[used] = '\0';
  return static_cast<int>(used);
}
