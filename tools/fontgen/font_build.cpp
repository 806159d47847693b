// fontgen's renderer: reads the manifest, renders each listed character with
// FreeType (hinted, 1 bit per pixel) into its font's cell, and puts the
// project's ASCII-art icons over the codes they replace.
#include "tools/fontgen/font_build.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "tools/fontgen/gb_codes.h"

namespace {

// ---------------------------------------------------------------- faces

// The FreeType library and the faces opened so far, released together.
class FaceCache {
 public:
  // The outcome is kept in ok_ because the destructor may only shut down a library that started,
  // and FontGen_Build asks ok() before the first Get.
  explicit FaceCache(const GenFaces& files) : files_(files) { ok_ = FT_Init_FreeType(&lib_) == 0; }
  ~FaceCache() {
    // Faces go before the library: FT_Done_FreeType also destroys the faces still open, so the
    // reverse order would release them twice. Null entries are remembered failures.
    for (auto& [key, face] : faces_) {
      if (face != nullptr) FT_Done_Face(face);
    }
    if (ok_) FT_Done_FreeType(lib_);
  }
  FaceCache(const FaceCache&) = delete;
  FaceCache& operator=(const FaceCache&) = delete;

  bool ok() const { return ok_; }
  bool cjkMissing() const { return cjkMissing_; }
  const std::string& sources() const { return sources_; }

  // The face of a manifest key (sans, sans-bold, mono, cjk), or null: a
  // missing CJK font is announced once, a missing DejaVu font is an error.
  FT_Face Get(const std::string& key, bool& fatal) {
    fatal = false;
    // Failures are cached as null too, so the message is printed once per key, while a repeated
    // request for a missing DejaVu face still sets `fatal`.
    if (auto it = faces_.find(key); it != faces_.end()) {
      fatal = it->second == nullptr && key != "cjk";
      return it->second;
    }
    std::string path;
    if (key == "sans") path = files_.dejavuDir + "/DejaVuSans.ttf";
    if (key == "sans-bold") path = files_.dejavuDir + "/DejaVuSans-Bold.ttf";
    if (key == "mono") path = files_.dejavuDir + "/DejaVuSansMono.ttf";
    if (key == "cjk") path = files_.cjkFile;
    FT_Face face = nullptr;
    // A key outside the four leaves the path empty and ends up here as a missing face.
    if (path.empty() || FT_New_Face(lib_, path.c_str(), 0, &face) != 0) face = nullptr;
    faces_[key] = face;
    if (face == nullptr && key == "cjk") {
      cjkMissing_ = true;
      std::printf("fontgen: %s is not installed (no %s): Chinese characters are drawn as boxes\n", kCjkPackage,
                  path.c_str());
    } else if (face == nullptr) {
      fatal = true;
      std::printf("fontgen: %s is not installed (no %s)\n", kDejavuPackage,
                  path.empty() ? key.c_str() : path.c_str());
    } else {
      NoteSource(face, path);
    }
    return face;
  }

 private:
  void NoteSource(FT_Face face, const std::string& path) {
    std::string version;
    FT_SfntName name;
    // Stops at the first version record that yields any text; records that cannot be read are
    // passed over.
    for (FT_UInt i = 0, n = FT_Get_Sfnt_Name_Count(face); i < n && version.empty(); ++i) {
      if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != TT_NAME_ID_VERSION_STRING) continue;
      const bool wide = name.platform_id == TT_PLATFORM_MICROSOFT;  // UTF-16BE
      // In UTF-16BE the low byte comes second, so the wide case starts at 1 and steps by 2: the
      // bytes 00 56 give 'V'.
      for (FT_UInt k = wide ? 1 : 0; k < name.string_len; k += wide ? 2 : 1) {
        const char c = static_cast<char>(name.string[k]);
        // Leaves printable ASCII without quotes or backslashes, so the version text can stand in a
        // string literal without escapes.
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') version += c;
      }
    }
    if (!sources_.empty()) sources_ += "; ";
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // path.
    sources_ += std::string(face->family_name) + " " + face->style_name + ", " + version + " (" +
                path.substr(path.find_last_of('/') + 1) + ")";
  }

  GenFaces files_;
  FT_Library lib_ = nullptr;
  bool ok_ = false;
  bool cjkMissing_ = false;
  std::map<std::string, FT_Face> faces_;
  std::string sources_;
};

// ---------------------------------------------------------------- glyphs

bool GetBit(const GenGlyph& g, int x, int y) { return (g.rows[y * g.bytesPerRow + x / 8] >> (7 - x % 8)) & 1; }

GenGlyph BlankGlyph(int w, int h) {
  GenGlyph g;
  g.w = w;
  g.h = h;
  // Rows start on whole bytes: a width of 9 takes 2 bytes per row.
  g.bytesPerRow = (w + 7) / 8;
  g.rows.assign(static_cast<size_t>(g.bytesPerRow * h), 0);
  return g;
}

// For x = 10 this sets 0x20 in byte 1 of the row. Neither this nor GetBit checks bounds; callers
// keep x and y inside the bitmap.
void SetBit(GenGlyph& g, int x, int y) { g.rows[y * g.bytesPerRow + x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); }

// The part [x0, x0 + w) x [y0, y0 + h) of a glyph's bitmap.
GenGlyph Crop(const GenGlyph& g, int x0, int y0, int w, int h) {
  GenGlyph c = BlankGlyph(std::max(w, 0), std::max(h, 0));
  c.advance = g.advance;
  // The offsets grow by what was cut at the left and top, so the remaining pixels keep their place
  // in the cell.
  c.dx = g.dx + x0;
  c.dy = g.dy + y0;
  for (int y = 0; y < c.h; ++y) {
    for (int x = 0; x < c.w; ++x) {
      if (GetBit(g, x0 + x, y0 + y)) SetBit(c, x, y);
    }
  }
  return c;
}

// Moves or cuts a glyph so that it lies inside its cell: rows in 0..cell-1,
// columns from 0, the advance covering the bitmap. A glyph taller than the
// cell loses rows evenly at top and bottom.
void FitCell(GenGlyph& g, int cell, int fixedWidth) {
  // A glyph without pixels, such as a space, keeps only its advance; a negative one becomes 0.
  if (g.w == 0 || g.h == 0) {
    const int advance = std::max(g.advance, 0);
    g = BlankGlyph(0, 0);
    g.advance = fixedWidth > 0 ? fixedWidth : advance;
    return;
  }
  if (g.h > cell) {
    // With 19 rows in a cell of 16, cut is 3: one row goes at the top and two at the bottom.
    const int cut = g.h - cell;
    g = Crop(g, 0, cut / 2, g.w, cell);
  }
  // Must follow the height cut: std::clamp needs an upper bound that is not below the lower one,
  // and g.h <= cell guarantees that.
  g.dy = std::clamp(g.dy, 0, cell - g.h);
  if (g.dx < 0) g.dx = 0;
  if (fixedWidth > 0) {
    if (g.dx + g.w > fixedWidth) {
      // Blank space at the left is used up before pixels are lost. With width 8, dx 2 and w 9,
      // over is 3 and shift is 2; the last excess column is then cropped. dx is reset because Crop
      // adds its own start column to it.
      const int over = g.dx + g.w - fixedWidth;
      const int shift = std::min(over, g.dx);
      g.dx -= shift;
      if (over > shift) g = Crop(g, (over - shift) / 2, 0, fixedWidth, g.h), g.dx = 0;
    }
    g.advance = fixedWidth;
  } else {
    // Proportional glyphs are never cut in width; the advance grows instead: dx 1 and w 8 turn an
    // advance of 7 into 9.
    g.advance = std::max(g.advance, g.dx + g.w);
  }
}

// The loaded glyph slot's monochrome bitmap, placed against `baseline`.
GenGlyph FromSlot(FT_GlyphSlot slot, int baseline) {
  const FT_Bitmap& bm = slot->bitmap;
  GenGlyph g = BlankGlyph(static_cast<int>(bm.width), static_cast<int>(bm.rows));
  for (int y = 0; y < g.h; ++y) {
    // FreeType's pitch may include padding, so rows are copied one by one with only the bytes that
    // hold pixels.
    const uint8_t* src = bm.buffer + y * bm.pitch;
    std::copy(src, src + g.bytesPerRow, g.rows.begin() + y * g.bytesPerRow);
  }
  g.dx = slot->bitmap_left;
  // bitmap_top counts upwards from the baseline while dy counts down from the cell top: baseline
  // 12 and top 9 give dy 3.
  g.dy = baseline - slot->bitmap_top;
  // The advance is in 1/64 pixel; adding 32 rounds it to the nearest pixel, so 480 (7.5 pixels)
  // becomes 8.
  g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
  return g;
}

// Draws at whatever pixel size the face was last given, so PickLatinSize or PickCjkSize must run
// first. On false `out` is untouched and the caller chooses between an error and a box.
bool RenderChar(FT_Face face, char32_t ch, int baseline, GenGlyph& out) {
  const FT_UInt index = FT_Get_Char_Index(face, ch);
  // Index 0 is the font's missing-glyph symbol, which must not pass for the character.
  if (index == 0) return false;
  if (FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO) != 0) return false;
  // A bitmap without rows passes in any pixel mode, since there are no bits to misread.
  if (face->glyph->bitmap.pixel_mode != FT_PIXEL_MODE_MONO && face->glyph->bitmap.rows != 0) return false;
  out = FromSlot(face->glyph, baseline);
  return true;
}

// A hollow rectangle of the given outer size and line width.
GenGlyph HollowBox(int w, int h, int line) {
  GenGlyph g = BlankGlyph(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // The line grows inwards, so a box no wider than twice the line comes out solid.
      if (x < line || y < line || x >= w - line || y >= h - line) SetBit(g, x, y);
    }
  }
  return g;
}

// ---------------------------------------------------------------- sizing

// The pixel size of a Latin face in a cell: the largest whose hinted ascent
// plus descent fit; the baseline centres that line box in the cell.
struct LatinSize {
  int px = 0;
  int wpx = 0;  // horizontal pixel size (differs only for fixed cells)
  int baseline = 0;
};

LatinSize PickLatinSize(FT_Face face, int cell, int fixedWidth) {
  LatinSize s;
  // Counting down makes the first size that fits the largest one.
  for (int px = 2 * cell; px >= 4; --px) {
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(px));
    // Both metrics are rounded up from 1/64 pixel, so a partly used row counts as a full one: 717
    // (11.2 pixels) gives 12. The descender is negative below the baseline, hence the sign change.
    const int asc = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
    const int desc = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
    if (asc + desc <= cell) {
      // Spare rows are halved above and below: cell 20, asc 14 and desc 4 put the baseline at 15.
      s = {px, px, asc + (cell - asc - desc) / 2};
      break;
    }
  }
  if (fixedWidth > 0) {
    // Scale horizontally until the widest letter's advance fits the cell.
    for (int wpx = 3 * fixedWidth; wpx >= 4; --wpx) {
      // Only the width varies here; the height stays at the size found above, so letters are
      // stretched or narrowed to the fixed cell.
      FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(wpx), static_cast<FT_UInt>(s.px));
      if (FT_Load_Char(face, 'M', FT_LOAD_DEFAULT | FT_LOAD_TARGET_MONO) == 0 &&
          ((face->glyph->advance.x + 32) >> 6) <= fixedWidth) {
        s.wpx = wpx;
        break;
      }
    }
  }
  // The trials changed the face, which is shared through the cache, so the chosen size is set last
  // for RenderChar.
  FT_Set_Pixel_Sizes(face, static_cast<FT_UInt>(s.wpx), static_cast<FT_UInt>(s.px));
  return s;
}

// Ideographs fill most of the cell: their em square, a little smaller than
// the cell, is centred in it.
struct CjkSize {
  int px = 0;
  int baseline = 0;
};

CjkSize PickCjkSize(int cell, FT_Face face) {
  CjkSize s;
  // The margin is at least 2 pixels: cell 16 gives px 14, cell 40 gives 36.
  s.px = cell - std::max(2, cell / 10);
  // Only the ratio of the two matters. The fallback values let boxes be sized and placed without a
  // face.
  const double asc = face != nullptr ? face->ascender : 880.0;
  const double desc = face != nullptr ? -face->descender : 120.0;
  // For cell 16 without a face: 1 + round(14 * 0.88) = 13.
  s.baseline = (cell - s.px) / 2 + static_cast<int>(std::lround(s.px * asc / (asc + desc)));
  if (face != nullptr) FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(s.px));
  return s;
}

// ---------------------------------------------------------------- manifest

struct ManifestLine {
  int number = 0;
  std::vector<std::string> words;
};

std::vector<std::string> SplitWords(const std::string& line) {
  // Without a '#' find gives npos and substr keeps the whole line. A line holding just a comment
  // yields no words.
  std::istringstream in(line.substr(0, line.find('#')));
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

std::string DirOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  // A file in the root gives an empty string, which still works because callers append "/" and the
  // name.
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool ReadText(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  text = all.str();
  return true;
}

// Builds one font from its manifest lines.
class FontBuilder {
 public:
  // The cache and result are held by reference and must outlive the builder. Each font needs
  // Begin, then its directives, then Finish.
  FontBuilder(FaceCache& faces, const std::string& dir, GenResult& result)
      : faces_(faces), dir_(dir), result_(result) {}

  // "font NAME CELL [fixed=W]"; returns an error text or "".
  std::string Begin(const std::vector<std::string>& w) {
    if (w.size() < 3 || w.size() > 4) return "font NAME CELL [fixed=WIDTH]";
    font_ = GenFont{};
    font_.name = w[1];
    font_.cell = std::atoi(w[2].c_str());
    // A fourth word without the prefix, or one without a number, gives 0, which the range check
    // below refuses.
    fixedWidth_ = w.size() == 4 && w[3].rfind("fixed=", 0) == 0 ? std::atoi(w[3].c_str() + 6) : 0;
    if (font_.cell < 6 || font_.cell > 120 || (w.size() == 4 && (fixedWidth_ < 4 || fixedWidth_ > 64))) {
      return "bad cell size";
    }
    baselineSet_ = false;
    return "";
  }

  // Lines act in manifest order and a later glyph replaces an earlier one of the same code, so
  // icons must follow the line that draws the characters they replace. A known word with the wrong
  // number of words also ends at "unknown line".
  std::string Directive(const std::vector<std::string>& w) {
    const std::string& kind = w[0];
    std::vector<uint16_t> codes;
    if (kind == "latin" && w.size() >= 3) {
      if (!FontGen_ParseCodes({w.begin() + 2, w.end()}, codes)) return "bad code list";
      return Latin(w[1], codes);
    }
    if (kind == "gb" && w.size() >= 2) {
      if (!FontGen_ParseCodes({w.begin() + 1, w.end()}, codes)) return "bad code list";
      return Cjk(ExpandGb(codes));
    }
    if (kind == "gbtext" && w.size() == 2) {
      std::string text;
      if (!ReadText(dir_ + "/" + w[1], text)) return "cannot read " + w[1];
      std::string kept;
      // Line ends vanish here, so the characters of all lines form one list.
      for (const std::string& line : SplitLines(text)) kept += line.substr(0, line.find('#'));
      auto list = Gb_FromUtf8(kept);
      if (!list) return w[1] + " holds a character without a GB2312 code";
      return Cjk(*list);
    }
    if (kind == "box" && w.size() >= 2) {
      if (!FontGen_ParseCodes({w.begin() + 1, w.end()}, codes)) return "bad code list";
      // LatinBox takes its size, stroke and baseline from what a latin line left behind, so box
      // lines belong after it.
      for (uint16_t c : codes) font_.glyphs[c] = LatinBox();
      return "";
    }
    if (kind == "icons" && w.size() == 2) {
      return FontGen_LoadIcons(dir_ + "/" + w[1], font_.cell, font_.glyphs) == 0 ? "" : "bad icon file " + w[1];
    }
    return "unknown line";
  }

  GenFont Finish() { return std::move(font_); }

 private:
  static std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
  }

  // Every assigned code of the ranges, second bytes 0xA1..0xFE only.
  static std::vector<uint16_t> ExpandGb(const std::vector<uint16_t>& codes) {
    std::vector<uint16_t> out;
    for (uint16_t c : codes) {
      // A range such as 0xB0A1-0xB1FE also runs through 0xB0FF to 0xB1A0, which are no characters;
      // they are dropped without an error.
      if ((c & 0xFF) >= 0xA1 && (c & 0xFF) <= 0xFE && Gb_ToUnicode(c)) out.push_back(c);
    }
    return out;
  }

  void SetBaseline(int b) {
    // The first latin or gb line fixes the font's baseline; later ones leave it alone.
    if (!baselineSet_) font_.baseline = b, baselineSet_ = true;
  }

  std::string Latin(const std::string& faceKey, const std::vector<uint16_t>& codes) {
    if (faceKey != "sans" && faceKey != "sans-bold" && faceKey != "mono") return "unknown face " + faceKey;
    bool fatal = false;
    FT_Face face = faces_.Get(faceKey, fatal);
    // "!" tells FontGen_Build that Get has already printed the reason.
    if (face == nullptr) return fatal ? "!" : "no face " + faceKey;
    bold_ = faceKey == "sans-bold";
    const LatinSize size = PickLatinSize(face, font_.cell, fixedWidth_);
    SetBaseline(size.baseline);
    latinPx_ = size.px;
    for (uint16_t c : codes) {
      GenGlyph g;
      // Draws against the font's baseline, not this line's own, so several Latin faces in one font
      // stand level.
      if (c >= 0x80 || !RenderChar(face, c, font_.baseline, g)) return "no glyph for a listed code";
      // Centres the character by its advance, so it must come before FitCell overwrites the
      // advance: width 8 and advance 6 move it by 1.
      if (fixedWidth_ > 0) g.dx += (fixedWidth_ - g.advance) / 2;
      FitCell(g, font_.cell, fixedWidth_);
      font_.glyphs[c] = std::move(g);
    }
    return "";
  }

  std::string Cjk(const std::vector<uint16_t>& codes) {
    bool fatal = false;
    FT_Face face = faces_.Get("cjk", fatal);
    const CjkSize size = PickCjkSize(font_.cell, face);
    SetBaseline(size.baseline);
    for (uint16_t c : codes) {
      GenGlyph g;
      const auto u = Gb_ToUnicode(c);
      // A missing face or character is no error here: a box takes its place, and a single one is
      // enough to clear cjkReal.
      if (face == nullptr || !u || !RenderChar(face, *u, size.baseline, g)) {
        g = CjkBox(size.px);
        result_.cjkReal = false;
      }
      // Passing 0 keeps a fixed Latin width from being applied to double-byte characters.
      FitCell(g, font_.cell, 0);
      font_.glyphs[c] = std::move(g);
    }
    return "";
  }

  // A square outline in place of a missing ideograph.
  GenGlyph CjkBox(int px) const {
    // Two pixels less than the em square leave a blank column on each side: px 14 gives a 12 x 12
    // box with advance 14.
    GenGlyph g = HollowBox(px - 2, px - 2, font_.cell >= 40 ? 2 : 1);
    g.dx = 1;
    g.dy = (font_.cell - g.h) / 2;
    g.advance = px;
    return g;
  }

  // An outline of cap height standing on the baseline (code 0x7F).
  GenGlyph LatinBox() const {
    const int px = latinPx_ > 0 ? latinPx_ : font_.cell;
    // At 20 pixels the box is 10 wide and 14 high. The minimum of 3 keeps a hole inside a
    // one-pixel line.
    GenGlyph g = HollowBox(std::max(3, px / 2), std::max(3, px * 72 / 100), bold_ ? 2 : 1);
    g.dx = 1;
    g.dy = std::max(0, font_.baseline - g.h);
    g.advance = g.w + 2;
    FitCell(g, font_.cell, fixedWidth_);
    return g;
  }

  FaceCache& faces_;
  std::string dir_;
  GenResult& result_;
  GenFont font_;
  int fixedWidth_ = 0;
  int latinPx_ = 0;
  bool bold_ = false;
  bool baselineSet_ = false;
};

}  // namespace

bool FontGen_ParseCodes(const std::vector<std::string>& words, std::vector<uint16_t>& codes) {
  for (const std::string& w : words) {
    // The search starts at 1, so a leading '-' is not taken for a range separator.
    const size_t dash = w.find('-', 1);
    char* end = nullptr;
    // Base 0 accepts hexadecimal with 0x, decimal, and octal with a leading 0.
    const unsigned long first = std::strtoul(w.c_str(), &end, 0);
    unsigned long last = first;
    if (dash != std::string::npos) {
      // The first number must end exactly at the dash, which rejects stray characters before it.
      if (end != w.c_str() + dash) return false;
      last = std::strtoul(w.c_str() + dash + 1, &end, 0);
    }
    if (*end != '\0' || first > last || last > 0xFFFF) return false;
    // The counter is wider than 16 bits, so a range ending at 0xFFFF terminates. Codes are
    // appended to what the caller passed in.
    for (unsigned long c = first; c <= last; ++c) codes.push_back(static_cast<uint16_t>(c));
  }
  return !codes.empty();
}

int FontGen_LoadIcons(const std::string& path, int cell, std::map<uint16_t, GenGlyph>& out) {
  std::string text;
  if (!ReadText(path, text)) return -1;
  std::istringstream in(text);
  std::vector<std::string> art;
  long code = -1;
  auto flush = [&]() -> int {
    // Nothing pending is fine, so repeated blank lines do no harm; art without a glyph line is an
    // error.
    if (code < 0) return art.empty() ? 0 : -1;
    if (art.empty() || static_cast<int>(art.size()) > cell) return -1;
    GenGlyph g = BlankGlyph(static_cast<int>(art[0].size()), static_cast<int>(art.size()));
    for (int y = 0; y < g.h; ++y) {
      // The first row sets the width, and every other row must match it.
      if (static_cast<int>(art[y].size()) != g.w) return -1;
      for (int x = 0; x < g.w; ++x) {
        if (art[y][x] == '#') SetBit(g, x, y);
        else if (art[y][x] != '.') return -1;
      }
    }
    // One blank column on each side: a 10-wide icon advances 12.
    g.dx = 1;
    g.dy = (cell - g.h) / 2;
    g.advance = g.w + 2;
    out[static_cast<uint16_t>(code)] = std::move(g);
    art.clear();
    code = -1;
    return 0;
  };
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.rfind("glyph ", 0) == 0) {
      // A new glyph line also closes the previous glyph, so the blank line between them is
      // optional.
      if (flush() != 0) return -1;
      // strtol accepts the 0x prefix and stops at the blank before the description.
      code = std::strtol(line.c_str() + 6, nullptr, 16);
    } else if (!line.empty() && line.find(' ') == std::string::npos) {  // comments have blanks
      art.push_back(line);
    } else if (line.empty() && flush() != 0) {
      return -1;
    }
  }
  // Stores the last glyph when the file does not end with a blank line.
  return flush();
}

int FontGen_Build(const std::string& manifestPath, const GenFaces& files, GenResult& out) {
  out = GenResult{};
  // Starts true and is only ever cleared, by the first box drawn or a missing CJK face.
  out.cjkReal = true;
  std::string text;
  if (!ReadText(manifestPath, text)) {
    std::printf("fontgen: cannot read %s\n", manifestPath.c_str());
    return 1;
  }
  FaceCache faces(files);
  if (!faces.ok()) {
    std::printf("fontgen: FreeType does not start\n");
    return 1;
  }
  FontBuilder builder(faces, DirOf(manifestPath), out);
  std::istringstream in(text);
  bool open = false;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    // Counts blank and comment lines too, so an error message gives the real line of the manifest.
    ++number;
    const std::vector<std::string> w = SplitWords(line);
    if (w.empty()) continue;
    std::string error;
    if (w[0] == "font") {
      // A font line ends the font before it; the last one is collected after the loop.
      if (open) out.fonts.push_back(builder.Finish());
      error = builder.Begin(w);
      open = error.empty();
    } else if (!open) {
      error = "a font line must come first";
    } else {
      error = builder.Directive(w);
    }
    if (error == "!") return 1;  // already printed
    if (!error.empty()) {
      std::printf("fontgen: %s:%d: %s\n", manifestPath.c_str(), number, error.c_str());
      return 1;
    }
  }
  if (open) out.fonts.push_back(builder.Finish());
  if (faces.cjkMissing()) out.cjkReal = false;
  out.sources = faces.sources();
  return 0;
}
