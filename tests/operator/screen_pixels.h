// Pixel counts of a framebuffer crop by colour family, for scenarios that
// look at drawings rather than texts (the toolpath view, rows that must be
// hidden): the crop's RGB565 pixels as the kit's colours 0x00BBGGRR.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/kit/GUI.h"
#include "platform/kit/KitTest.h"

struct Rgb {
  int r, g, b;
};

inline Rgb Pixel_Rgb(LCD_PIXELINDEX index) {
  const GUI_COLOR c = LCD_Index2Color(index);
  return {static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF)};
}

inline int Pixel_Count(const KitImage& img, const std::function<bool(const Rgb&)>& pred) {
  int n = 0;
  for (const LCD_PIXELINDEX p : img.px) n += pred(Pixel_Rgb(p)) ? 1 : 0;
  return n;
}

// Green text (the position rows' letters and headings), anti-aliased edges included.
inline bool Pixel_Greenish(const Rgb& c) { return c.g > c.r + 60 && c.g > c.b + 60; }
// The view's rapid moves and its deepest feed moves.
inline bool Pixel_Blueish(const Rgb& c) { return c.b > c.r + 60 && c.b > c.g + 60; }
inline bool Pixel_Black(const Rgb& c) { return c.r < 16 && c.g < 16 && c.b < 16; }
// The tool marker.
inline bool Pixel_Yellowish(const Rgb& c) { return c.r > 150 && c.g > 150 && c.b < 100; }
