// Bitmap fonts of the window kit: proportional 1-bit glyphs in sorted code
// ranges. Codes below 0x80 are single bytes; a byte >= 0x80 starts a two-byte
// code b1 * 256 + b2. The font data itself is generated at build time
// (tools/fontgen) or written by hand (the fixed test fonts).
#pragma once

#include <cstdint>

// One glyph: its bitmap lies at (pen x + dx, cell top + dy), `h` rows of
// `bytesPerRow` bytes each, most significant bit first; the pen then moves
// `advance` pixels right.
struct GUI_CHARINFO {
  uint16_t advance;
  uint8_t w;
  uint8_t h;
  int8_t dx;
  int8_t dy;
  uint8_t bytesPerRow;
  const uint8_t* rows;  // h * bytesPerRow bytes; null when w or h is 0
};

// Codes first..last (inclusive) with one glyph each, in code order.
struct GUI_FONT_RANGE {
  uint16_t first;
  uint16_t last;
  const GUI_CHARINFO* glyphs;
};

struct GUI_FONT {
  int16_t ySize;     // cell height: the line distance
  int16_t baseline;  // from the cell top to the baseline
  uint16_t numRanges;
  const GUI_FONT_RANGE* ranges;  // sorted by code, not overlapping
};

// The glyph of a code, or null when the font lacks it (drawn as nothing,
// advance 0).
const GUI_CHARINFO* GUI_FontFindGlyph(const GUI_FONT& font, uint16_t code);

// The character at s as the kit reads every text: its code and byte length
// (0 at the end; a lead byte right before the terminator ends the text too).
int GUI_NextChar(const char* s, uint16_t* code);

// The program's own fonts and the kit's fonts, generated at build time.
extern const GUI_FONT FontGb18;
extern const GUI_FONT FontGb24;
extern const GUI_FONT FontLabel18;
extern const GUI_FONT FontCoord45;
extern const GUI_FONT FontDro48;
extern const GUI_FONT GUI_Font18_ASCII;
extern const GUI_FONT GUI_Font24_ASCII;
extern const GUI_FONT GUI_Font32_ASCII;
extern const GUI_FONT GUI_Font24B_ASCII;
extern const GUI_FONT GUI_Font32B_ASCII;
extern const GUI_FONT GUI_FontAA20;

// Fixed-width fonts for tests (every code 0x20..0x7E; no two-byte codes), so
// layouts and goldens do not depend on the installed font packages.
extern const GUI_FONT KitTestFont8x16;
extern const GUI_FONT KitTestFont12x16;
