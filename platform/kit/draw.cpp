// Window kit drawing: the drawing target of a call (memory device or display),
// clipping, rectangles, lines with a pen, pixels and palette bitmaps.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/kit/GUI.h"
#include "platform/kit/kit_internal.h"

namespace {

// Each drawing call opens a KitDrawScope, which picks the memory device selected in the context or
// else the display, holds that target's lock until the call ends, and works out the drawable area
// from screen, clip and device bounds. Callers add the context origin, so everything inside the
// scope is in screen coordinates. ClippedFill and ClippedBitmap cut to the area and hand the rest
// to Fill and Bitmap. Fill, Pixel and Bitmap do no bounds check of their own, so whoever calls
// them directly has to stay inside the area.
constexpr GUI_RECT kScreen{0, 0, LCD_XSIZE - 1, LCD_YSIZE - 1};

// Value of pixel j of a bitmap line (bits most significant first).
unsigned LineValue(const uint8_t* line, int diff, int j, int bpp) {
  switch (bpp) {
    case 1:
    case 2:
    case 4: {
      // With bpp 2, diff 2 and j 3 the bit offset is 8, so the value is the top two bits of the
      // second byte. diff matters only here; deeper pixels start on a byte.
      const int bit = diff + j * bpp;
      const int shift = 8 - bpp - (bit & 7);
      return (line[bit >> 3] >> shift) & ((1u << bpp) - 1);
    }
    case 8:
      return line[j];
    case 16: {
      uint16_t v = 0;
      // Copied as bytes because a line may start at an odd address; the value is read in the
      // machine's own byte order.
      std::memcpy(&v, line + 2 * j, 2);
      return v;
    }
    default:
      return 0;
  }
}

// Both edges count as inside, so the empty area 0, 0, -1, -1 holds no point and needs no separate
// test.
bool Inside(const GUI_RECT& r, int x, int y) { return x >= r.x0 && x <= r.x1 && y >= r.y0 && y <= r.y1; }

}  // namespace

KitDrawScope::KitDrawScope() {
  const KitContext& ctx = Kit_Context();
  area = ctx.hasClip ? Kit_Intersect(kScreen, ctx.clip) : kScreen;
  if (ctx.memdev != 0) {
    // For a handle without a device the area is made empty and no lock is taken, so the destructor
    // has nothing to release.
    dev = Kit_MemDev(ctx.memdev);
    if (dev == nullptr) {
      area = GUI_RECT{0, 0, -1, -1};
      return;
    }
    dev->mutex.lock();
    // A device is addressed by its place on the screen, not from its own corner. The screen cut
    // made above still applies to it.
    area = Kit_Intersect(area, GUI_RECT{dev->x0, dev->y0, dev->x0 + dev->w - 1, dev->y0 + dev->h - 1});
    return;
  }
  GUI_Lock();
  locked = true;
  display = Kit_Display();
  if (display == nullptr) area = GUI_RECT{0, 0, -1, -1};
}

KitDrawScope::~KitDrawScope() {
  if (dev != nullptr) dev->mutex.unlock();
  if (locked) GUI_Unlock();
}

// The rectangle must already lie inside the area. On a device at 10, 20 with width 50, the point
// 12, 21 is element 1 * 50 + 2 = 52. XOR mode ignores the foreground and inverts what is there, so
// a second identical fill restores it.
void KitDrawScope::Fill(int x0, int y0, int x1, int y1) const {
  const KitContext& ctx = Kit_Context();
  if (dev != nullptr) {
    const bool xorMode = (ctx.drawMode & 3) == GUI_DRAWMODE_XOR;
    for (int y = y0; y <= y1; ++y) {
      LCD_PIXELINDEX* p = &dev->px[static_cast<size_t>(y - dev->y0) * dev->w + (x0 - dev->x0)];
      for (int x = x0; x <= x1; ++x, ++p) *p = xorMode ? static_cast<LCD_PIXELINDEX>(0xFFFF - *p) : ctx.fgIndex;
    }
  } else if (display != nullptr) {
    display->FillRect(x0, y0, x1, y1);
  }
}

void KitDrawScope::Pixel(int x, int y) const {
  if (dev != nullptr) {
    Fill(x, y, x, y);
  } else if (display != nullptr) {
    const KitContext& ctx = Kit_Context();
    if ((ctx.drawMode & 3) == GUI_DRAWMODE_XOR) {
      display->XorPixel(x, y);
    } else {
      display->SetPixelIndex(x, y, ctx.fgIndex);
    }
  }
}

// Takes a block already cut to the area: data points at the byte of the first visible pixel and
// diff is that pixel's bit offset within it.
void KitDrawScope::Bitmap(int x0, int y0, int xSize, int ySize, int bpp, int bytesPerLine, const uint8_t* data,
                          int diff, const LCD_PIXELINDEX* palette) const {
  if (display != nullptr) {
    display->DrawBitmap(x0, y0, xSize, ySize, bpp, bytesPerLine, data, diff, palette);
    return;
  }
  if (dev == nullptr || (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16)) return;
  // The device follows the display driver's rules per depth and mode.
  const int mode = Kit_Context().drawMode & 3;
  for (int i = 0; i < ySize; ++i) {
    const uint8_t* line = data + static_cast<ptrdiff_t>(i) * bytesPerLine;
    LCD_PIXELINDEX* p = &dev->px[static_cast<size_t>(y0 + i - dev->y0) * dev->w + (x0 - dev->x0)];
    for (int j = 0; j < xSize; ++j, ++p) {
      const unsigned v = LineValue(line, diff, j, bpp);
      // The palette needs an entry for each value the depth can hold. Values of 16-bit bitmaps are
      // indices already and skip it.
      const unsigned mapped = (palette != nullptr && bpp != 16) ? palette[v] : v;
      if (bpp == 1) {
        if (mode == GUI_DRAWMODE_XOR) {
          // The tests use the raw value, not the mapped colour: value 0 is the transparent one
          // whatever the palette gives for it. In XOR mode one-bit bitmaps invert under set bits,
          // 2 to 8 bits draw nothing and 16 bits are written plainly.
          if (v != 0) *p = static_cast<LCD_PIXELINDEX>(0xFFFF - *p);
        } else if (mode != GUI_DRAWMODE_TRANS || v != 0) {
          *p = static_cast<LCD_PIXELINDEX>(mapped);
        }
      } else if (mode == GUI_DRAWMODE_XOR && bpp != 16) {
        // drawn nothing
      } else if (mode != GUI_DRAWMODE_TRANS || v != 0) {
        *p = static_cast<LCD_PIXELINDEX>(mapped);
      }
    }
  }
}

void KitDrawScope::ClippedFill(int x0, int y0, int x1, int y1) const {
  const GUI_RECT r = Kit_Intersect(area, GUI_RECT{x0, y0, x1, y1});
  if (r.x0 > r.x1 || r.y0 > r.y1) return;
  Fill(r.x0, r.y0, r.x1, r.y1);
}

void KitDrawScope::ClippedBitmap(int x, int y, int xSize, int ySize, int bpp, int bytesPerLine, const uint8_t* data,
                                 const LCD_PIXELINDEX* palette) const {
  if (xSize <= 0 || ySize <= 0 || data == nullptr) return;
  const GUI_RECT r = Kit_Intersect(area, GUI_RECT{x, y, x + xSize - 1, y + ySize - 1});
  if (r.x0 > r.x1 || r.y0 > r.y1) return;
  // A one-bit bitmap at x 5 in an area starting at x 16 loses 11 pixels: start moves on one byte
  // and the remaining 3 bits go along as diff.
  const int bit = (r.x0 - x) * bpp;
  const uint8_t* start = data + static_cast<ptrdiff_t>(r.y0 - y) * bytesPerLine + bit / 8;
  Bitmap(r.x0, r.y0, r.x1 - r.x0 + 1, r.y1 - r.y0 + 1, bpp, bytesPerLine, start, bit % 8, palette);
}

void GUI_FillRect(int x0, int y0, int x1, int y1) {
  const KitContext& ctx = Kit_Context();
  KitDrawScope scope;
  if (scope.Empty()) return;
  scope.ClippedFill(x0 + ctx.originX, y0 + ctx.originY, x1 + ctx.originX, y1 + ctx.originY);
}

// Both ends are drawn. The pen size has no effect here, while the drawing mode does, as with any
// fill.
void GUI_DrawHLine(int y, int x0, int x1) { GUI_FillRect(x0, y, x1, y); }

void GUI_DrawVLine(int x, int y0, int y1) { GUI_FillRect(x, y0, x, y1); }

void GUI_DrawPixel(int x, int y) {
  const KitContext& ctx = Kit_Context();
  KitDrawScope scope;
  x += ctx.originX;
  y += ctx.originY;
  if (Inside(scope.area, x, y)) scope.Pixel(x, y);
}

void GUI_DrawLine(int x0, int y0, int x1, int y1) {
  const KitContext& ctx = Kit_Context();
  KitDrawScope scope;
  if (scope.Empty()) return;
  const int pen = ctx.penSize;
  // A pen of 3 reaches one pixel to each side; a pen of 4 has lo 1 and reaches one pixel before
  // the point and two after.
  const int lo = (pen - 1) / 2;  // pen square: from point - lo to point - lo + pen - 1
  // Widened to 64 bits because coordinate plus origin, and the differences below, can exceed an
  // int.
  const int64_t xa = int64_t{x0} + ctx.originX;
  const int64_t ya = int64_t{y0} + ctx.originY;
  const int64_t xb = int64_t{x1} + ctx.originX;
  const int64_t yb = int64_t{y1} + ctx.originY;
  // Step along the major axis; the minor coordinate of step i is rounded from
  // i x minor / major, so only the steps whose major coordinate can touch the
  // area are visited however long the line is.
  const bool xMajor = std::llabs(xb - xa) >= std::llabs(yb - ya);
  const int64_t major = xMajor ? std::llabs(xb - xa) : std::llabs(yb - ya);
  const int64_t minor = xMajor ? std::llabs(yb - ya) : std::llabs(xb - xa);
  const int sMajor = (xMajor ? xb >= xa : yb >= ya) ? 1 : -1;
  const int sMinor = (xMajor ? yb >= ya : xb >= xa) ? 1 : -1;
  const int64_t m0 = xMajor ? xa : ya;
  const int64_t n0 = xMajor ? ya : xa;
  const int64_t areaLo = (xMajor ? scope.area.x0 : scope.area.y0) - pen;
  const int64_t areaHi = (xMajor ? scope.area.x1 : scope.area.y1) + pen;
  // For an area from 0 to 99, pen 1 and a line from 0 to 1000000, first becomes 0 and last 100, so
  // 101 steps run instead of a million.
  int64_t first = sMajor > 0 ? areaLo - m0 : m0 - areaHi;
  int64_t last = sMajor > 0 ? areaHi - m0 : m0 - areaLo;
  first = std::max<int64_t>(first, 0);
  last = std::min<int64_t>(last, major);
  for (int64_t i = first; i <= last; ++i) {
    // Adding major before dividing by twice major rounds to nearest: with major 4 and minor 2,
    // steps 1 to 4 give 1, 1, 2, 2. The product can pass 64 bits, hence the wider type, and max
    // keeps a single-point line from dividing by zero.
    const auto step = static_cast<int64_t>((static_cast<__int128>(2) * i * minor + major) /
                                           (static_cast<__int128>(2) * std::max<int64_t>(major, 1)));
    const int64_t m = m0 + sMajor * i;
    const int64_t n = n0 + sMinor * step;
    const int64_t x = xMajor ? m : n;
    const int64_t y = xMajor ? n : m;
    // Skipping squares that miss the area also keeps the casts to int below in range. With pen 1
    // this is an exact inside test, which is why Pixel can be called without clipping.
    if (x - lo > scope.area.x1 || x - lo + pen - 1 < scope.area.x0 || y - lo > scope.area.y1 ||
        y - lo + pen - 1 < scope.area.y0) {
      continue;
    }
    if (pen == 1) {
      scope.Pixel(static_cast<int>(x), static_cast<int>(y));
    } else {
      const int px = static_cast<int>(x - lo);
      const int py = static_cast<int>(y - lo);
      scope.ClippedFill(px, py, px + pen - 1, py + pen - 1);
    }
  }
}

void GUI_Clear() {
  KitContext& ctx = Kit_Context();
  KitDrawScope scope;
  if (scope.Empty()) return;
  const LCD_PIXELINDEX fg = ctx.fgIndex;
  const int mode = ctx.drawMode;
  // Fill takes colour and mode from the context, so the background stands in as foreground for one
  // call. Normal mode is forced because XOR would invert instead of clear. Both are put back
  // afterwards.
  ctx.fgIndex = ctx.bkIndex;
  ctx.drawMode = GUI_DRAWMODE_NORMAL;
  scope.Fill(scope.area.x0, scope.area.y0, scope.area.x1, scope.area.y1);
  ctx.fgIndex = fg;
  ctx.drawMode = mode;
}

void GUI_DrawBitmap(const GUI_BITMAP* bm, int x, int y) {
  if (bm == nullptr || bm->data == nullptr) return;
  const int bpp = bm->bitsPerPixel;
  if (bpp != 1 && bpp != 2 && bpp != 4 && bpp != 8 && bpp != 16) return;
  std::array<LCD_PIXELINDEX, 256> pal{};
  const LCD_PIXELINDEX* palette = nullptr;
  if (bpp <= 8 && bm->palette != nullptr && bm->palette->colors != nullptr) {
    // Entries past numEntries stay 0: a 4-bit bitmap with two colours draws values 2 to 15 as
    // index 0. Without a palette the raw values serve as indices.
    const int n = std::clamp(bm->palette->numEntries, 0, 1 << bpp);
    for (int i = 0; i < n; ++i) pal[static_cast<size_t>(i)] = LCD_Color2Index(bm->palette->colors[i]);
    palette = pal.data();
  }
  const KitContext& ctx = Kit_Context();
  KitDrawScope scope;
  if (scope.Empty()) return;
  scope.ClippedBitmap(x + ctx.originX, y + ctx.originY, bm->xSize, bm->ySize, bpp, bm->bytesPerLine, bm->data,
                      palette);
}

// Takes screen coordinates: neither the origin nor the clip is applied. Outside the target it
// returns 0, which can also be a real pixel's index.
LCD_PIXELINDEX GUI_GetPixelIndex(int x, int y) {
  KitDrawScope scope;
  if (const KitMemDev* dev = scope.dev) {
    if (x < dev->x0 || y < dev->y0 || x >= dev->x0 + dev->w || y >= dev->y0 + dev->h) return 0;
    return dev->px[static_cast<size_t>(y - dev->y0) * dev->w + (x - dev->x0)];
  }
  if (scope.display == nullptr || !Inside(kScreen, x, y)) return 0;
  return static_cast<LCD_PIXELINDEX>(scope.display->GetPixelIndex(x, y));
}
