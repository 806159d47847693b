// fontgen's model: the manifest's fonts, rendered to 1-bit glyphs with
// FreeType (hinted, monochrome), and the project's ASCII-art icons.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// One finished glyph: the bitmap lies at (pen + dx, cell top + dy), rows of
// bytesPerRow bytes, most significant bit first.
struct GenGlyph {
  int advance = 0;
  int w = 0;
  int h = 0;
  int dx = 0;
  int dy = 0;
  int bytesPerRow = 0;
  std::vector<uint8_t> rows;
};

struct GenFont {
  std::string name;
  int cell = 0;      // line distance
  int baseline = 0;  // cell top to baseline
  std::map<uint16_t, GenGlyph> glyphs;
};

// Where the font files are; a missing CJK file turns its characters into
// boxes, a missing DejaVu file stops the build.
struct GenFaces {
  std::string dejavuDir = "/usr/share/fonts/truetype/dejavu";
  std::string cjkFile = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
};

struct GenResult {
  std::vector<GenFont> fonts;  // manifest order
  bool cjkReal = false;        // every double-byte character came from the CJK font
  std::string sources;         // the font files used, with their versions
};

inline constexpr char kCjkPackage[] = "fonts-wqy-microhei";
inline constexpr char kDejavuPackage[] = "fonts-dejavu-core";

// Reads the manifest (list and icon files relative to it) and renders every
// font. Returns 0, or prints one line "fontgen: ..." and returns non-zero.
int FontGen_Build(const std::string& manifestPath, const GenFaces& faces, GenResult& out);

// Glyph set of a manifest code list: "0x20-0x7E 0x2B ..." (ranges inclusive).
bool FontGen_ParseCodes(const std::vector<std::string>& words, std::vector<uint16_t>& codes);

// The ASCII-art glyphs of an icon file ('#' set, '.' clear; a line
// "glyph 0xCODE description" starts each, a blank line ends it; comment
// lines start with "# ") placed in a cell of the given height.
int FontGen_LoadIcons(const std::string& path, int cell, std::map<uint16_t, GenGlyph>& out);
