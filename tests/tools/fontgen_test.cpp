// fontgen: GB2312 mapping through iconv, the box fallback without the CJK
// font, the DejaVu requirement, manifest errors, and a reproducible result.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kit_fonts_info.h"
#include "tests/support/sandbox.h"
#include "tools/fontgen/font_build.h"
#include "tools/fontgen/font_emit.h"
#include "tools/fontgen/gb_codes.h"

namespace {

// Tests the font generator in two ways: RunFontgen starts the built program through a shell to
// check its exit status, messages and written files, while direct calls to the FontGen and Gb
// functions give access to glyphs and codes in memory. Tests that write files use FontGenTest,
// which gives each its own temporary directory for manifests and results and removes it
// afterwards. The real manifest is used where the result is compared with the fonts built into
// this program.
const std::string kManifest = std::string(CNC_SOURCE_DIR) + "/platform/kit/fonts/fonts.manifest";

// A status of -1 means that the program could not be started through popen or did not exit
// normally, for example because a signal ended it.
struct RunResult {
  int status = -1;
  std::string output;
};

// Runs fontgen with the given arguments, output and errors together.
RunResult RunFontgen(const std::string& args) {
  RunResult r;
  // The arguments reach the shell unquoted, so it splits them at blanks. Joining stderr to stdout
  // lets the tests search messages and count their lines in one string.
  FILE* p = popen((std::string(FONTGEN_PATH) + " " + args + " 2>&1").c_str(), "r");
  if (p == nullptr) return r;
  char buf[512];
  while (std::fgets(buf, sizeof buf, p) != nullptr) r.output += buf;
  // pclose returns a wait status, not the exit code, so it has to be unpacked.
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  return r;
}

// A file that does not exist reads as an empty string, so an empty result means either no file or
// no content.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class FontGenTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = Test_MakeTempDir(); }
  void TearDown() override { Test_RemoveTree(dir_); }

  // The temporary stream is destroyed at the end of its statement, so the file is flushed and
  // closed before its path is handed on. An existing file of that name is replaced.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  std::string dir_;
};

// Rows are packed with the leftmost pixel in the highest bit: x = 10 is in byte 1 of the row,
// shifted right by 5. There is no range check, so x and y must lie inside the glyph.
bool Bit(const GenGlyph& g, int x, int y) { return (g.rows[y * g.bytesPerRow + x / 8] >> (7 - x % 8)) & 1; }

}  // namespace

TEST(FontGenGb, MapsCodesToCharactersAndBack) {
  EXPECT_EQ(Gb_ToUnicode(0xB0A1), U'\u554A');  // 啊, the first level-1 character
  EXPECT_EQ(Gb_ToUnicode(0xD7F9), U'\u5EA7');  // 座, the last one
  EXPECT_FALSE(Gb_ToUnicode(0xD7FA));          // unassigned tail of row 0xD7
  const auto codes = Gb_FromUtf8("毫秒");
  ASSERT_TRUE(codes);
  EXPECT_EQ(*codes, (std::vector<uint16_t>{0xBAC1, 0xC3EB}));
  EXPECT_EQ(Gb_FromUtf8(" 当\n前 "), (std::vector<uint16_t>{0xB5B1, 0xC7B0}));  // blanks skipped
  EXPECT_FALSE(Gb_FromUtf8("A"));       // no double-byte code
  EXPECT_FALSE(Gb_FromUtf8("\u20AC"));  // € is not in GB2312
  // These are the first two of the three UTF-8 bytes of 毫.
  EXPECT_FALSE(Gb_FromUtf8("\xE6\xAF"));  // cut UTF-8
}

TEST_F(FontGenTest, WithoutTheCjkFontNamesThePackageAndDrawsBoxes) {
  const std::string manifest = Write("m.manifest", "font T 18\nlatin sans 0x41\ngb 0xB0A1-0xB0A3\n");
  const RunResult r = RunFontgen("--manifest " + manifest + " --cpp " + dir_ + "/t.cpp --header " + dir_ +
                                 "/t.h --cjk " + dir_ + "/nowhere/wqy-microhei.ttc");
  EXPECT_EQ(r.status, 0);
  // The missing CJK font is only a notice: exit status 0 and exactly one line of output.
  EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
  EXPECT_NE(r.output.find("fonts-wqy-microhei"), std::string::npos) << r.output;
  EXPECT_NE(ReadAll(dir_ + "/t.h").find("kKitCjkReal = false"), std::string::npos);
  EXPECT_NE(ReadAll(dir_ + "/t.cpp").find("const GUI_FONT T = {18,"), std::string::npos);

  // The second build calls the generator directly, since the bitmaps are easier to probe in memory
  // than in the generated source.
  GenFaces faces;
  faces.cjkFile = dir_ + "/nowhere/wqy-microhei.ttc";
  GenResult result;
  ASSERT_EQ(FontGen_Build(manifest, faces, result), 0);
  EXPECT_FALSE(result.cjkReal);
  const auto& glyphs = result.fonts.at(0).glyphs;
  // One Latin glyph, 0x41, and the three codes of the gb range.
  ASSERT_EQ(glyphs.size(), 4u);
  const GenGlyph& box = glyphs.at(0xB0A1);
  for (uint16_t code : {0xB0A2, 0xB0A3}) EXPECT_EQ(glyphs.at(code).rows, box.rows);
  // The probes below need a box wide enough for its middle to be away from its sides.
  ASSERT_GE(box.w, 8);
  EXPECT_TRUE(Bit(box, 0, 0) && Bit(box, box.w - 1, box.h - 1) && Bit(box, box.w / 2, 0));
  EXPECT_FALSE(Bit(box, box.w / 2, box.h / 2));  // hollow
}

TEST_F(FontGenTest, WithoutDejavuTheBuildStopsNamingThePackage) {
  const std::string manifest = Write("m.manifest", "font T 18\nlatin sans 0x41\n");
  const RunResult r =
      RunFontgen("--manifest " + manifest + " --cpp " + dir_ + "/t.cpp --dejavu " + dir_ + "/nowhere");
  EXPECT_NE(r.status, 0);
  EXPECT_NE(r.output.find("fonts-dejavu-core"), std::string::npos) << r.output;
  // Holds whether the file was never created or was left empty.
  EXPECT_TRUE(ReadAll(dir_ + "/t.cpp").empty());
}

TEST_F(FontGenTest, BadManifestLinesStopWithTheirLineNumber) {
  struct Case {
    const char* text;
    const char* line;
  };
  const Case cases[] = {
      {"latin sans 0x41\n", ":1:"},                     // no font yet
      {"font T 18\nlatin sans 0x7E-0x20\n", ":2:"},      // reversed range
      {"font T 18\nlatin serif 0x41\n", ":2:"},          // unknown face
      {"font T 18\n\ngbtext missing.txt\n", ":3:"},      // missing list
      {"font T 18\nicons bad.txt\n", ":2:"},             // art of two widths
      {"font T 18\nfrobnicate\n", ":2:"},
      {"font T 2\n", ":1:"},
  };
  // The two rows of art are 4 and 2 pixels wide, which makes the glyph invalid.
  Write("bad.txt", "glyph 0x41 two widths\n##..\n#.\n");
  for (const Case& c : cases) {
    const std::string manifest = Write("m.manifest", c.text);
    const RunResult r = RunFontgen("--manifest " + manifest + " --cpp " + dir_ + "/t.cpp");
    EXPECT_NE(r.status, 0) << c.text;
    // rfind with position 0 can match only at the start, so this tests that the output begins with
    // the program's name.
    EXPECT_EQ(r.output.rfind("fontgen: ", 0), 0u) << r.output;
    EXPECT_NE(r.output.find(c.line), std::string::npos) << c.text << r.output;
  }
}

TEST_F(FontGenTest, SameInputsGiveTheSameFontsAndFingerprint) {
  const RunResult a = RunFontgen("--manifest " + kManifest + " --cpp " + dir_ + "/a.cpp --header " + dir_ + "/a.h");
  const RunResult b = RunFontgen("--manifest " + kManifest + " --cpp " + dir_ + "/b.cpp --header " + dir_ + "/b.h");
  ASSERT_EQ(a.status, 0);
  ASSERT_EQ(b.status, 0);
  // The two runs write to different file names, so equal bytes also show that neither the output
  // name nor the time of the run gets into the result.
  EXPECT_EQ(ReadAll(dir_ + "/a.cpp"), ReadAll(dir_ + "/b.cpp"));
  EXPECT_EQ(ReadAll(dir_ + "/a.h"), ReadAll(dir_ + "/b.h"));

  // The build's own fonts came from the same inputs.
  GenResult result;
  ASSERT_EQ(FontGen_Build(kManifest, GenFaces{}, result), 0);
  // Holds only if the default faces find the same fonts now as when the program was built; a CJK
  // font found at only one of the two times makes cjkReal differ.
  EXPECT_EQ(FontGen_Fingerprint(result), kKitFontFingerprint);
  EXPECT_EQ(result.cjkReal, kKitCjkReal);
}

TEST(FontGenIcons, ArtBecomesGlyphsCentredInTheCell) {
  std::map<uint16_t, GenGlyph> glyphs;
  const std::string path = std::string(CNC_SOURCE_DIR) + "/platform/kit/fonts/icons18.txt";
  ASSERT_EQ(FontGen_LoadIcons(path, 18, glyphs), 0);
  std::vector<uint16_t> codes;
  for (const auto& [code, g] : glyphs) codes.push_back(code);
  // The map yields its codes in ascending order, and the list is complete: an icon added to or
  // removed from the art file has to be changed here too.
  EXPECT_EQ(codes, (std::vector<uint16_t>{0xB0A1, 0xB0A2, 0xBAC7, 0xBAD9, 0xC5B6, 0xC5DE, 0xC9D1, 0xD1BD, 0xD3D3,
                                          0xD5AE, 0xD5AF, 0xD5B0, 0xD5B1, 0xD5B2}));
  const GenGlyph& empty = glyphs.at(0xB0A2);
  EXPECT_EQ(empty.w, 16);
  // Centring 16 pixels in a cell of 18 leaves (18 - 16) / 2 = 1 above, while the advance stays the
  // full cell.
  EXPECT_EQ(empty.dy, 1);
  EXPECT_EQ(empty.advance, 18);
  EXPECT_TRUE(Bit(empty, 0, 0));
  EXPECT_FALSE(Bit(empty, 8, 8));
  // A width of 16 has two middle columns, 7 and 8, so either may carry the stroke.
  EXPECT_TRUE(Bit(glyphs.at(0xB0A1), 8, 8) || Bit(glyphs.at(0xB0A1), 7, 8));  // the tick crosses the middle
}
