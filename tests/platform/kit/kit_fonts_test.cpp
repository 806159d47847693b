// The kit's font data: every generated and test font is well formed (sorted
// ranges, glyphs inside their cells), holds exactly its character set and the
// project's icons, and matches the fingerprint fontgen recorded. Writes a
// sheet of every font and icon to build/test-artifacts/ for review by eye.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit_fonts_info.h"
#include "platform/kit/kit_font.h"
#include "tools/fontgen/font_build.h"
#include "tools/fontgen/font_fingerprint.h"
#include "tools/fontgen/gb_codes.h"

namespace {

// Checks the font tables linked into the test against the character lists, icon art and
// fingerprint they should agree with, then draws them into one PNG. Glyphs flattens a font's
// ranges into (code, glyph) pairs, and the lookup, set and layout checks work on that list. Pixels
// are read through Bit, so comparisons depend on the picture and not on how its rows are padded.
// Expected codes are built from ranges here or read from the text files under kFontDir, in
// ascending order to match a font's range order. For the sheet, DrawFont and Label first grow the
// picture and then place glyphs relative to its new bottom edge.
const std::string kFontDir = std::string(CNC_SOURCE_DIR) + "/platform/kit/fonts/";

// Every code of a font with its glyph, in range order.
std::vector<std::pair<uint16_t, const GUI_CHARINFO*>> Glyphs(const GUI_FONT& font) {
  std::vector<std::pair<uint16_t, const GUI_CHARINFO*>> all;
  for (int r = 0; r < font.numRanges; ++r) {
    const GUI_FONT_RANGE& range = font.ranges[r];
    // The counter is an int because a uint16_t would wrap to 0 after 0xFFFF and never leave a
    // range that ends there.
    for (int c = range.first; c <= range.last; ++c) {
      // A range's glyph table is indexed by the distance from its first code: in a range starting
      // at 0x20, code 0x41 is entry 33.
      all.emplace_back(static_cast<uint16_t>(c), &range.glyphs[c - range.first]);
    }
  }
  return all;
}

// Walks the whole flattened list on each call and gives null for a code the font lacks. The
// returned pointer refers to the font's own table, so it stays valid after the temporary list is
// gone.
const GUI_CHARINFO* Find(const GUI_FONT& font, uint16_t code) {
  for (const auto& [c, g] : Glyphs(font)) {
    if (c == code) return g;
  }
  return nullptr;
}

// Rows are packed with the leftmost pixel in the top bit. With two bytes per row, pixel (10, 1) is
// byte 1 * 2 + 1 = 3, shifted right by 7 - 2 = 5. Nothing is range checked, so the caller must
// keep x and y inside the stored rows.
bool Bit(const GUI_CHARINFO& g, int x, int y) { return (g.rows[y * g.bytesPerRow + x / 8] >> (7 - x % 8)) & 1; }

int Ink(const GUI_CHARINFO& g) {
  int n = 0;
  for (int y = 0; y < g.h; ++y) {
    for (int x = 0; x < g.w; ++x) n += Bit(g, x, y);
  }
  return n;
}

bool SameGlyph(const GUI_CHARINFO& a, const GUI_CHARINFO& b) {
  // Comparing the sizes first lets the loops below use a's width and height for both glyphs.
  // bytesPerRow is left out on purpose of the comparison: two glyphs with different row padding
  // but the same pixels are equal.
  if (a.advance != b.advance || a.w != b.w || a.h != b.h || a.dx != b.dx || a.dy != b.dy) return false;
  for (int y = 0; y < a.h; ++y) {
    for (int x = 0; x < a.w; ++x) {
      if (Bit(a, x, y) != Bit(b, x, y)) return false;
    }
  }
  return true;
}

struct NamedFont {
  const char* name;
  const GUI_FONT* font;
};

std::vector<NamedFont> AllFonts() {
  std::vector<NamedFont> all;
  for (const KitFontEntry& e : kKitFonts) all.push_back({e.name, e.font});
  all.push_back({"KitTestFont8x16", &KitTestFont8x16});
  all.push_back({"KitTestFont12x16", &KitTestFont12x16});
  return all;
}

std::vector<uint16_t> Codes(const std::string& spec) {
  std::vector<uint16_t> codes;
  // Going through uint8_t keeps a byte of 0x80 or above from being sign-extended into a code like
  // 0xFFB0 where char is signed. The codes keep the order of the text, so it must already be
  // ascending to compare equal with a font.
  for (char c : spec) codes.push_back(static_cast<uint8_t>(c));
  return codes;
}

std::vector<uint16_t> Range(uint16_t first, uint16_t last) {
  std::vector<uint16_t> codes;
  for (int c = first; c <= last; ++c) codes.push_back(static_cast<uint16_t>(c));
  return codes;
}

// Collects the GB codes of a UTF-8 list file, skipping lines that start with '#'. A file that
// can't be opened gives an empty list, which the size checks in EachFontHoldsItsCharacterSet turn
// into a failure.
std::vector<uint16_t> GbList(const std::string& file) {
  std::vector<uint16_t> codes;
  std::FILE* f = std::fopen((kFontDir + file).c_str(), "r");
  char line[256];
  while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr) {
    if (line[0] == '#') continue;
    auto some = Gb_FromUtf8(line);
    if (some) codes.insert(codes.end(), some->begin(), some->end());
  }
  if (f != nullptr) std::fclose(f);
  // The file may list characters in any order, while fonts are compared in ascending code order.
  // Duplicates are kept, so a repeated character makes the set comparison fail.
  std::sort(codes.begin(), codes.end());
  return codes;
}

}  // namespace

TEST(KitFonts, EveryFontIsWellFormed) {
  for (const NamedFont& nf : AllFonts()) {
    SCOPED_TRACE(nf.name);
    const GUI_FONT& f = *nf.font;
    ASSERT_GT(f.ySize, 0);
    EXPECT_GT(f.baseline, 0);
    EXPECT_LE(f.baseline, f.ySize);
    ASSERT_GT(f.numRanges, 0);
    for (int r = 0; r < f.numRanges; ++r) {
      EXPECT_LE(f.ranges[r].first, f.ranges[r].last);
      if (r > 0) {
        // Demands a gap of at least one code between ranges. 0x20-0x7E followed by 0x7F would
        // fail, as 0x7F < 0x7F is false: the two belong in one range.
        EXPECT_LT(f.ranges[r - 1].last + 1, f.ranges[r].first) << "ranges unsorted or not merged";
      }
    }
    for (const auto& [code, g] : Glyphs(f)) {
      SCOPED_TRACE(code);
      // The row pointer is null exactly when the glyph has no pixels, so either condition can
      // stand for the other.
      EXPECT_EQ(g->rows == nullptr, g->w == 0 || g->h == 0);
      // The width is rounded up to whole bytes, so 9 pixels need at least 2. A wider stride is
      // allowed.
      EXPECT_GE(g->bytesPerRow, (g->w + 7) / 8);
      EXPECT_GE(g->dx, 0);
      // The ink must end within the advance, or it would run into the next character's cell.
      EXPECT_LE(g->dx + g->w, g->advance);
      EXPECT_GE(g->dy, 0);
      EXPECT_LE(g->dy + g->h, f.ySize);
      EXPECT_GT(g->advance, 0);
      for (int y = 0; g->rows != nullptr && y < g->h; ++y) {
        // Checks the columns between the width and the end of the stride: for 9 pixels in 2 bytes,
        // columns 9 to 15.
        for (int x = g->w; x < g->bytesPerRow * 8; ++x) ASSERT_FALSE(Bit(*g, x, y)) << "padding bit set";
      }
    }
  }
}

TEST(KitFonts, FingerprintMatchesTheLinkedGlyphs) {
  uint64_t h = kFontFingerprintSeed;
  // Each font's result seeds the next, so the fonts have to be added in table order. The two test
  // fonts are not part of this walk.
  for (const KitFontEntry& e : kKitFonts) h = FontFingerprint_Add(h, *e.font);
  EXPECT_EQ(h, kKitFontFingerprint);
  EXPECT_NE(std::string(kKitFontSources).find("DejaVu Sans"), std::string::npos);
}

TEST(KitFonts, EachFontHoldsItsCharacterSet) {
  std::vector<uint16_t> gb = Range(0x20, 0x7F);
  for (int b1 = 0xB0; b1 <= 0xD7; ++b1) {
    // Rows 0xB0 to 0xD7 hold 94 codes each, except the last, which stops at 0xF9 with 89. That
    // gives 39 * 94 + 89 = 3755, the number checked below.
    for (int b2 = 0xA1; b2 <= (b1 == 0xD7 ? 0xF9 : 0xFE); ++b2) gb.push_back(static_cast<uint16_t>(b1 << 8 | b2));
  }
  std::vector<uint16_t> gb24 = gb;
  // This code lies above 0xD7F9, so appending it keeps the list ascending.
  gb24.push_back(0xDBDA);
  std::vector<uint16_t> label = Range(0x20, 0x7F);
  for (uint16_t c : GbList("label18.txt")) label.push_back(c);
  std::vector<uint16_t> coord = Range(0x20, 0x7E);  // English headings
  for (uint16_t c : GbList("coord45.txt")) coord.push_back(c);
  std::vector<uint16_t> dro = Codes(" +-.0123456789ABCGXYZ");
  const struct {
    const GUI_FONT* font;
    std::vector<uint16_t> codes;
    int height;
  } cases[] = {
      {&FontGb18, gb, 18},          {&FontGb24, gb24, 24},          {&FontLabel18, label, 18},
      {&FontCoord45, coord, 45},    {&FontDro48, dro, 48},          {&GUI_Font18_ASCII, Range(0x20, 0x7F), 18},
      {&GUI_Font24_ASCII, Range(0x20, 0x7F), 24}, {&GUI_Font32_ASCII, Range(0x20, 0x7F), 32},
      {&GUI_Font24B_ASCII, Range(0x20, 0x7F), 24}, {&GUI_Font32B_ASCII, Range(0x20, 0x7F), 32},
      {&GUI_FontAA20, Range(0x20, 0x7F), 20},     {&KitTestFont8x16, Range(0x20, 0x7E), 16},
      {&KitTestFont12x16, Range(0x20, 0x7E), 16},
  };
  EXPECT_EQ(gb.size(), 96u + 3755u);
  EXPECT_EQ(label.size(), 96u + 11u);
  EXPECT_EQ(coord.size(), 95u + 14u);
  for (const auto& c : cases) {
    std::vector<uint16_t> have;
    for (const auto& [code, g] : Glyphs(*c.font)) have.push_back(code);
    // Comparing whole vectors catches a missing code, an extra one and a wrong order alike.
    EXPECT_EQ(have, c.codes) << "font of height " << c.height;
    EXPECT_EQ(c.font->ySize, c.height);
  }
}

TEST(KitFonts, IconsReplaceTheirCodes) {
  const struct {
    const GUI_FONT* font;
    const char* file;
  } cases[] = {{&FontGb18, "icons18.txt"}, {&FontGb24, "icons24.txt"}, {&GUI_FontAA20, "handwheel.txt"}};
  for (const auto& c : cases) {
    std::map<uint16_t, GenGlyph> icons;
    ASSERT_EQ(FontGen_LoadIcons(kFontDir + c.file, c.font->ySize, icons), 0) << c.file;
    EXPECT_FALSE(icons.empty());
    for (const auto& [code, art] : icons) {
      const GUI_CHARINFO* g = Find(*c.font, code);
      ASSERT_NE(g, nullptr) << c.file << " " << code;
      // Wraps the loaded art in the linked glyph type so that SameGlyph can compare them. The row
      // pointer is borrowed from art, which stays alive in the icons map.
      const GUI_CHARINFO want{static_cast<uint16_t>(art.advance), static_cast<uint8_t>(art.w),
                              static_cast<uint8_t>(art.h),       static_cast<int8_t>(art.dx),
                              static_cast<int8_t>(art.dy),       static_cast<uint8_t>(art.bytesPerRow),
                              art.rows.data()};
      EXPECT_TRUE(SameGlyph(*g, want)) << c.file << " " << code;
    }
  }
}

TEST(KitFonts, DeleteIsAHollowBox) {
  for (const GUI_FONT* f : {&GUI_Font24B_ASCII, &GUI_Font32B_ASCII, &GUI_Font18_ASCII, &FontGb24}) {
    const GUI_CHARINFO* g = Find(*f, 0x7F);
    ASSERT_NE(g, nullptr);
    // At this width the centre column, 2, stays clear of a two-pixel line on either side (columns
    // 0-1 and 3-4), so the hollow check below works for bold fonts too.
    ASSERT_GE(g->w, 5);
    EXPECT_TRUE(Bit(*g, 0, 0) && Bit(*g, g->w - 1, g->h - 1) && Bit(*g, 0, g->h / 2));
    EXPECT_FALSE(Bit(*g, g->w / 2, g->h / 2));
    EXPECT_EQ(g->dy + g->h, f->baseline);  // stands on the baseline
  }
  EXPECT_TRUE(Bit(*Find(GUI_Font24B_ASCII, 0x7F), 1, 1));  // bold: a two-pixel line
}

TEST(KitFonts, RealCjkGlyphsAreDistinctIdeographs) {
  if (!kKitCjkReal) GTEST_SKIP() << "fonts-wqy-microhei missing: Chinese characters are boxes";
  const GUI_CHARINFO* hao = Find(FontGb24, 0xBAC1);  // 毫
  const GUI_CHARINFO* miao = Find(FontGb24, 0xC3EB);  // 秒
  const GUI_CHARINFO* yi = Find(FontGb24, 0xD2BB);    // 一, a single stroke
  ASSERT_TRUE(hao && miao && yi);
  EXPECT_FALSE(SameGlyph(*hao, *miao));
  EXPECT_GT(Ink(*hao), 3 * Ink(*yi));
  EXPECT_LE(yi->h, 4);  // a horizontal stroke, not a box
  EXPECT_GE(hao->h, 18);
  // FontLabel18 renders its characters exactly as FontGb18 does.
  for (uint16_t code : GbList("label18.txt")) {
    const GUI_CHARINFO* g = Find(FontGb18, code);
    // A label character that FontGb18 doesn't hold has nothing to be compared with and is passed
    // over.
    if (g != nullptr) {
      EXPECT_TRUE(SameGlyph(*Find(FontLabel18, code), *g)) << code;
    }
  }
  EXPECT_TRUE(SameGlyph(*Find(FontLabel18, 'A'), *Find(FontGb18, 'A')));
}

TEST(KitFonts, TestFontsAreFixedCells) {
  for (const auto& [font, width] : {std::pair{&KitTestFont8x16, 8}, std::pair{&KitTestFont12x16, 12}}) {
    for (const auto& [code, g] : Glyphs(*font)) {
      EXPECT_EQ(g->advance, width) << code;
      // The space may be blank; every other code must show some ink.
      if (code > 0x20) {
        EXPECT_GT(Ink(*g), 0) << code;
      }
    }
  }
}

// ------------------------------------------------------------ font sheet

namespace {

// A grey picture: 255 paper, 0 ink.
struct Sheet {
  int w = 1024;
  std::vector<uint8_t> px;
  // The height is derived from the pixel count, so w must not change once rows exist, and px must
  // grow by whole rows, as Grow does.
  int h() const { return static_cast<int>(px.size()) / w; }
  void Grow(int rows) { px.resize(px.size() + static_cast<size_t>(rows * w), 255); }
  void Set(int x, int y, uint8_t v) {
    // Pixels outside the sheet are dropped, so text that is too long is cut at the right edge
    // instead of wrapping into the next row.
    if (x >= 0 && x < w && y >= 0 && y < h()) px[y * w + x] = v;
  }
};

// Draws one glyph with its cell top at y, each pixel scale x scale; returns
// the advance.
int DrawGlyph(Sheet& s, const GUI_CHARINFO& g, int x, int y, int scale) {
  for (int gy = 0; gy < g.h; ++gy) {
    for (int gx = 0; gx < g.w; ++gx) {
      if (!Bit(g, gx, gy)) continue;
      // k counts through the scale x scale block: at scale 3, k = 5 is column 2, row 1. Only ink
      // is painted, so guide lines drawn earlier show through the gaps.
      for (int k = 0; k < scale * scale; ++k) s.Set(x + (g.dx + gx) * scale + k % scale, y + (g.dy + gy) * scale + k / scale, 0);
    }
  }
  return g.advance * scale;
}

void Label(Sheet& s, const std::string& text) {
  s.Grow(20);
  int x = 4;
  for (char c : text) {
    // The 16-pixel text starts 18 rows above the bottom of the 20-row strip, leaving 2 blank rows
    // above and below. Characters the label font lacks are skipped without taking space.
    if (const GUI_CHARINFO* g = Find(KitTestFont8x16, static_cast<uint8_t>(c))) x += DrawGlyph(s, *g, x, s.h() - 18, 1);
  }
}

// Every glyph of a font in rows, cells outlined in grey, baseline marked.
void DrawFont(Sheet& s, const char* name, const GUI_FONT& f, int scale) {
  Label(s, std::string(name) + "  height " + std::to_string(f.ySize) + ", baseline " + std::to_string(f.baseline));
  const int cell = f.ySize * scale;
  // Starting at the right edge makes the first glyph open a row, so no separate case is needed for
  // it.
  int x = s.w;
  for (const auto& [code, g] : Glyphs(f)) {
    const int adv = std::max<int>(g->advance, 1) * scale;
    if (x + adv + 2 > s.w) {
      s.Grow(cell + 3);
      x = 2;
      // Dots the row just below the baseline, as a glyph standing on it ends one row higher. It is
      // drawn before the glyphs so that their ink covers it.
      for (int i = 0; i < s.w; i += 2) s.Set(i, s.h() - 2 - cell + f.baseline * scale, 200);
    }
    const int top = s.h() - 2 - cell;
    for (int i = 0; i < cell; ++i) s.Set(x - 1, top + i, 170);
    // The extra pixel leaves a column for the next cell's grey line, which is drawn at x - 1.
    x += DrawGlyph(s, *g, x, top, scale) + 1;
  }
  s.Grow(6);
}

bool WritePng(const std::string& path, const Sheet& s) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  // libpng reports errors by jumping back to this setjmp, which then returns non-zero, so it must
  // come before the calls that write. The null test goes first because png_jmpbuf needs a valid
  // png. The file itself is closed by the unique_ptr on each return.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f.get());
  png_set_IHDR(png, info, static_cast<png_uint_32>(s.w), static_cast<png_uint_32>(s.h()), 8, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < s.h(); ++y) png_write_row(png, s.px.data() + static_cast<size_t>(y) * s.w);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

TEST(KitFonts, SheetOfEveryFontAndIconForReview) {
  Sheet s;
  Label(s, std::string("Icons (x3), fonts made from: ") + (kKitCjkReal ? "" : "[NO CJK FONT: boxes] "));
  Label(s, kKitFontSources);
  for (const GUI_FONT* f : {&FontGb18, &FontGb24}) {
    s.Grow(f->ySize * 3 + 4);
    int x = 4;
    // Find's result is dereferenced directly, so a code added here must exist in both fonts.
    for (uint16_t code : {0xB0A1, 0xB0A2, 0xC5DE, 0xC9D1, 0xD3D3, 0xD1BD, 0xC5B6, 0xBAD9, 0xBAC7, 0xD5AE, 0xD5AF,
                          0xD5B0, 0xD5B1, 0xD5B2}) {
      x += DrawGlyph(s, *Find(*f, code), x, s.h() - f->ySize * 3 - 2, 3) + 6;
    }
  }
  s.Grow(GUI_FontAA20.ySize * 3 + 4);
  DrawGlyph(s, *Find(GUI_FontAA20, 'Q'), 4, s.h() - GUI_FontAA20.ySize * 3 - 2, 3);
  for (const NamedFont& nf : AllFonts()) DrawFont(s, nf.name, *nf.font, 1);

  const std::string dir = std::string(CNC_BINARY_DIR) + "/test-artifacts";
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/kit_font_sheet.png";
  // Stops the test on failure, since file_size below throws when the file doesn't exist.
  ASSERT_TRUE(WritePng(path, s));
  std::printf("font sheet: %s\n", path.c_str());
  EXPECT_GT(std::filesystem::file_size(path), 1000u);
}
