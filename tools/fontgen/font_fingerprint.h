// Fingerprint of glyph data: FNV-1a over every metric and bitmap row of a
// font, so a golden picture can tell that it was drawn with other glyphs.
// fontgen and the tests hash the same way.
#pragma once

#include <cstdint>

#include "platform/kit/kit_font.h"

inline constexpr uint64_t kFontFingerprintSeed = 0xcbf29ce484222325ULL;

inline uint64_t FontFingerprint_Byte(uint64_t h, uint8_t b) { return (h ^ b) * 0x100000001b3ULL; }

inline uint64_t FontFingerprint_Word(uint64_t h, int v) {
  const auto u = static_cast<uint32_t>(v);
  for (int s = 0; s < 32; s += 8) h = FontFingerprint_Byte(h, static_cast<uint8_t>(u >> s));
  return h;
}

inline uint64_t FontFingerprint_Add(uint64_t h, const GUI_FONT& font) {
  h = FontFingerprint_Word(h, font.ySize);
  h = FontFingerprint_Word(h, font.baseline);
  for (int r = 0; r < font.numRanges; ++r) {
    const GUI_FONT_RANGE& range = font.ranges[r];
    for (int code = range.first; code <= range.last; ++code) {
      const GUI_CHARINFO& g = range.glyphs[code - range.first];
      for (int v : {code, int{g.advance}, int{g.w}, int{g.h}, int{g.dx}, int{g.dy}}) h = FontFingerprint_Word(h, v);
      const int used = (g.w + 7) / 8;  // padding bytes do not count
      for (int y = 0; g.rows != nullptr && y < g.h; ++y) {
        for (int x = 0; x < used; ++x) h = FontFingerprint_Byte(h, g.rows[y * g.bytesPerRow + x]);
      }
    }
  }
  return h;
}
