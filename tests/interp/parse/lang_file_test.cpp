// Language files through the real scanner: the "&&" parameter records and
// the "$$" texts and coded messages, the bounds of both tables, the
// parameter-240 choice and the shipped English files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "core/machine/error_codes.h"
#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "interp/parse/lang_file.h"
#include "interp/parse/lang_texts.h"
#include "interp/parse/scanner.h"
#include "platform/fmt.h"
#include "tests/support/sandbox.h"

namespace {

constexpr const char* LANG = "/mnt/nand1-1/lang";

void ClearTables() {
  for (LangText& t : gLangTexts) {
    delete[] t.text;
    t = LangText{};
  }
  for (ParamRecord& r : gParamTable) {
    delete[] r.name;
    delete[] r.unit;
    delete[] r.desc;
    r.name = r.unit = r.desc = nullptr;
    std::memset(r.options, 0, sizeof r.options);
    r.value = 0.0;
    r.group = r.kind = r.level = r.axis = 0;
    r.min = r.max = 0;
  }
}

class LangFileTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    ClearTables();
  }
  void TearDown() override {
    ClearTables();
    GcLex_Close();
    SandboxTest::TearDown();
  }

  void Load(const std::string& text) {
    WriteFile(LANG, text);
    Lang_LoadFile(LANG);
  }

  static std::string Text(int n) { return Lang_Text(n); }
  static std::string Name(int n) { return gParamTable[static_cast<size_t>(n)].name ? gParamTable[static_cast<size_t>(n)].name : ""; }
  static const ParamRecord& Rec(int n) { return gParamTable[static_cast<size_t>(n)]; }
};

// ---- "$$" ------------------------------------------------------------------------

TEST_F(LangFileTest, MessageNumbersFromThousandCountOnFromTheSectionStart) {
  struct Case {
    const char* numbers[3];
    int entries[3];
  };
  const Case cases[] = {
      {{"1000", "1000", "1000"}, {1000, 1001, 1002}},  // every message "#1000": in order
      {{"1000", "1001", "1002"}, {1000, 1002, 1004}},  // numbered ones leave gaps
  };
  for (const Case& c : cases) {
    ClearTables();
    std::string text = "$$\n";
    for (int i = 0; i < 3; ++i) {
      text += std::string("#") + c.numbers[i] + " -t" + std::to_string(i + 1) + " =" + std::to_string(200 + i) +
              " \"m" + std::to_string(i) + "\"\n";
    }
    Load(text + "$$\n");
    for (int i = 0; i < 3; ++i) {
      const LangText& e = gLangTexts[static_cast<size_t>(c.entries[i])];
      EXPECT_EQ(e.value, 200 + i) << c.entries[i];
      EXPECT_EQ(e.type, i + 1) << c.entries[i];
      EXPECT_EQ(Text(c.entries[i]), "m" + std::to_string(i));
    }
  }
  // The counter starts again with every "$$" section.
  ClearTables();
  Load("$$\n#1000 =5 \"a\"\n$$\n$$\n#1000 =6 \"b\"\n$$\n");
  EXPECT_EQ(gLangTexts[1000].value, 6);
  EXPECT_EQ(Text(1000), "b");
}

TEST_F(LangFileTest, InterfaceTextsTakeNoClassOrCode) {
  Load("$$\n#5 -t1 =9 \"five/two lines\"\n#999 \"last\"\n$$\n");
  EXPECT_EQ(Text(5), "five/two lines");
  EXPECT_EQ(gLangTexts[5].value, 0);
  EXPECT_EQ(gLangTexts[5].type, 0);
  EXPECT_EQ(Text(999), "last");
  EXPECT_EQ(Lang_Text(-1), std::string());
  EXPECT_EQ(Lang_Text(1500), std::string());
  EXPECT_EQ(Lang_Text(6), std::string());  // no text given
}

// ---- "&&" ------------------------------------------------------------------------

TEST_F(LangFileTest, ParameterDirectivesFillTheRecord) {
  gParamTable[3].value = 5.0;  // as the setting file left it
  Load("&&\n"
       "#3 -t1 -p2 -a4 -m12 -min=-5 -max=1e3 =0.1\n"
       "  -s1 \"first\" \"second\" -s2 \"mm\" -s3 \"help/text\"\n"
       "  -i3 \"label three\" -i0 \"zero\"\n"
       "\"a text at a line start is dropped\"\n"
       "  -t7 -p5\n"  // digits out of range: not directives
       "&&\n");
  const ParamRecord& r = Rec(3);
  EXPECT_EQ(r.kind, 1);
  EXPECT_EQ(r.level, 2);
  EXPECT_EQ(r.axis, 4);
  EXPECT_EQ(r.group, 12);
  EXPECT_EQ(r.min, -5.0);
  EXPECT_EQ(r.max, 1.0);  // numbers have no exponent: "e3" is skipped
  EXPECT_EQ(r.value.load(), static_cast<double>(0.1f));  // the float-rounded value overrides the setting
  EXPECT_EQ(Name(3), "second");                          // the target stays: a second text replaces the first
  EXPECT_STREQ(r.unit, "mm");
  EXPECT_STREQ(r.desc, "help/text");
  EXPECT_STREQ(r.options[3], "label three");
  EXPECT_STREQ(r.options[0], "zero");
  EXPECT_STREQ(r.options[1], "");
}

TEST_F(LangFileTest, DirectiveBeforeAnyHashAppliesToTheNumberSelectedLast) {
  Load("&&\n#7 -s1 \"seven\"\n&&\n");
  Load("&&\n-t2 -s1 \"again\"\n&&\n");  // another file, no "#n"
  EXPECT_EQ(Rec(7).kind, 2);
  EXPECT_EQ(Name(7), "again");
  Load("$$\n\"entry seven\"\n$$\n");  // one selection serves both sections
  EXPECT_EQ(Text(7), "entry seven");
}

TEST_F(LangFileTest, LoadStopsAtGcodeTextAndAMissingFileChangesNothing) {
  Load("&&\n#1 -s1 \"one\"\n&&\nG0 X1\n&&\n#2 -s1 \"two\"\n&&\n");
  EXPECT_EQ(Name(1), "one");
  EXPECT_EQ(Name(2), "");
  EXPECT_FALSE(GcLex_HasInput());

  // A comment before the marker ends the load as well.
  Load("(texts)\n&&\n#4 -s1 \"four\"\n&&\n");
  EXPECT_EQ(Name(4), "");

  Lang_LoadFile("/mnt/nand1-1/missing");
  EXPECT_EQ(Name(1), "one");
  EXPECT_FALSE(GcLex_HasInput());
}

// ---- bounds ----------------------------------------------------------------------

TEST_F(LangFileTest, NumbersBeyondTheTablesChangeNothingUntilTheNextHash) {
  Load("&&\n#7 -s1 \"x\"\n"
       "#1500 -t2 -s1 \"bad\" =3 -min=-1 -i2 \"bad\"\n"
       "#99999999999999999999 -t2\n"
       "#8 -t1\n&&\n");
  EXPECT_EQ(Name(7), "x");
  EXPECT_EQ(Rec(7).kind, 0);
  EXPECT_EQ(Rec(7).min, 0.0);
  EXPECT_EQ(Rec(7).value.load(), 0.0);
  EXPECT_STREQ(Rec(7).options[2], "");
  EXPECT_EQ(Rec(8).kind, 1);  // a valid "#n" applies again

  // "$$": slot 1499 + 1 lies beyond the table.
  Load("$$\n#1499 =1 \"first\"\n#1499 -t1 =2 \"second\"\n\"still nothing\"\n#5 \"five\"\n$$\n");
  EXPECT_EQ(gLangTexts[1499].value, 1);
  EXPECT_EQ(Text(1499), "first");
  EXPECT_EQ(Text(0), "");
  EXPECT_EQ(Text(5), "five");
  // A "$$" number above 1499 selects entry 0.
  Load("$$\n#2000 \"zero\"\n$$\n");
  EXPECT_EQ(Text(0), "zero");
}

TEST_F(LangFileTest, LongTextsAreCutAndValuesBeyondFloatAreSkipped) {
  const std::string longText(400, 't');
  const std::string longLabel = "abcdefghijklmnopqrstuvwxy";  // 25
  gParamTable[9].value = 4.0;
  Load("&&\n#9 -s3 \"" + longText + "\" -i7 \"" + longLabel + "\" =1" + std::string(300, '0') + "\n&&\n" +
       "$$\n#10 \"" + longText + "\"\n$$\n");
  EXPECT_EQ(std::string(Rec(9).desc), longText.substr(0, LANG_TEXT_KEEP));
  EXPECT_EQ(std::string(Rec(9).options[7]), longLabel.substr(0, 19));
  EXPECT_EQ(Rec(9).value.load(), 4.0);  // 1e300 has no float: skipped
  EXPECT_EQ(Text(10), longText.substr(0, LANG_TEXT_KEEP));

  // The largest float still goes in; a code beyond int32 saturates.
  Load("&&\n#9 =340282346638528859811704183484516925440\n&&\n$$\n#1000 =99999999999 \"big\"\n$$\n");
  EXPECT_EQ(Rec(9).value.load(), static_cast<double>(3.4028234663852886e38f));
  EXPECT_EQ(gLangTexts[1000].value, INT32_MAX);
}

// ---- the start-up choice ---------------------------------------------------------

TEST_F(LangFileTest, Parameter240ChoosesTheFilePair) {
  // Each file names itself in entry 10 (the later file wins) and in its own entry.
  WriteFile(LANG_FILE_CHS, "$$\n#10 \"chs\"\n#11 \"chs\"\n$$\n");
  WriteFile(LANG_FILE_MSG, "$$\n#10 \"msg\"\n#12 \"msg\"\n$$\n");
  WriteFile(LANG_FILE_ENG, "$$\n#10 \"eng\"\n#13 \"eng\"\n$$\n");
  WriteFile(LANG_FILE_MSG1, "$$\n#10 \"msg1\"\n#14 \"msg1\"\n$$\n");
  struct Case {
    double p240;
    int files;
    std::vector<std::string> entries10to14;
  };
  const Case cases[] = {
      {1, 2, {"msg", "chs", "msg", "", ""}},
      {1.9, 2, {"msg", "chs", "msg", "", ""}},
      {0, 2, {"msg1", "", "", "eng", "msg1"}},
      {2, 0, {"", "", "", "", ""}},
      {-1, 0, {"", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    ClearTables();
    gParamTable[240].value = c.p240;
    EXPECT_EQ(Lang_LoadStartupFiles(), c.files) << c.p240;
    std::vector<std::string> got;
    for (int n = 10; n <= 14; ++n) got.push_back(Text(n));
    EXPECT_EQ(got, c.entries10to14) << c.p240;
  }
}

// ---- the shipped files -------------------------------------------------------------

std::string Source(const std::string& name) {
  std::ifstream f(std::string(CNC_SOURCE_DIR) + "/data/nand/" + name, std::ios::binary);
  EXPECT_TRUE(f.good()) << name;
  return std::string(std::istreambuf_iterator<char>(f), {});
}

class ShippedLangTest : public LangFileTest {
 protected:
  void SetUp() override {
    LangFileTest::SetUp();
    WriteFile(LANG_FILE_ENG, Source("eng"));
    WriteFile(LANG_FILE_MSG1, Source("msg1"));
  }
};

TEST_F(ShippedLangTest, EveryCodeHasATextAndAClass) {
  for (ParamRecord& r : gParamTable) r.value = 12345.0;
  gParamTable[240].value = 0.0;
  ASSERT_EQ(Lang_LoadStartupFiles(), 2);

  // The alarm table and the shipped message file agree both ways: every
  // row's coded message stands at its text number with its code and class,
  // and every coded message of the file is a row of the table.
  for (const AlarmRow& a : kAlarmTable) {
    SCOPED_TRACE("code " + std::to_string(a.code));
    const LangText& t = gLangTexts[static_cast<size_t>(a.text)];
    EXPECT_EQ(t.value, a.code) << "text " << a.text;
    EXPECT_EQ(t.type, a.cls) << "text " << a.text;
    for (int n = LANG_MESSAGE_FIRST; n < a.text; ++n)  // no earlier row takes the code
      EXPECT_NE(gLangTexts[static_cast<size_t>(n)].value, a.code) << "text " << n;
    EXPECT_NE(Text(a.text), "");
    // Alarm texts are shown as they stand, but the modal-group alarm's,
    // which names the block's two codes, and the changed library file's,
    // which names the program and its file.
    if (a.code == ERR_MODAL_GROUP_TWICE) {
      EXPECT_TRUE(Fmt_Matches(Lang_Text(a.text), "G0 G1"));
    } else if (a.code == ERR_FILE_CHANGED) {
      EXPECT_TRUE(Fmt_Matches(Lang_Text(a.text), "O7001 of slib_mine.nc"));
    } else {
      EXPECT_TRUE(Fmt_Matches(Lang_Text(a.text)));
    }
  }
  for (int n = LANG_MESSAGE_FIRST; n < LANG_TEXT_COUNT; ++n) {
    if (Text(n).empty()) continue;
    const bool inTable = std::ranges::any_of(kAlarmTable, [n](const AlarmRow& a) { return a.text == n; });
    EXPECT_TRUE(inTable) << "text " << n << " (code " << gLangTexts[static_cast<size_t>(n)].value
                         << ") is in the message file but not in the alarm table";
  }
  // Warnings: the card ran empty (motion goes on), the USB disk went (the
  // pause it requests must not be cut short by a stop).
  for (const AlarmRow& a : kAlarmTable) {
    const bool warns = a.code == ERR_CARD_STARVED || a.code == ERR_USB_PROGRAM_GONE;
    EXPECT_EQ(a.cls, warns ? ALARM_CLASS_LOGGED : ALARM_CLASS_STOP) << a.code;
  }

  // Interface texts: the formats hold exactly their callers' conversions,
  // every other text none.
  EXPECT_TRUE(Fmt_Matches(Lang_Text(104), "/mnt/nand1-1/a.nc", 12));
  EXPECT_TRUE(Fmt_Matches(Lang_Text(867), 3, 5));
  for (int n : {40, 41, 42, 43, 44, 45, 61, 110, 112, 113, 114, 123, 124, 125, 127, 128, 144, 956}) {
    EXPECT_NE(Text(n), "") << n;
    EXPECT_TRUE(Fmt_Matches(Lang_Text(n))) << n;
  }
  EXPECT_LE(Text(61).size(), 59u);  // the message ring's source column

  // The shipped files override no stored value.
  for (int n = 0; n < PARAM_COUNT; ++n) {
    ASSERT_EQ(gParamTable[static_cast<size_t>(n)].value.load(), n == 240 ? 0.0 : 12345.0) << n;
  }
}

TEST_F(ShippedLangTest, ParametersHaveTheirRecords) {
  Lang_LoadFile(LANG_FILE_ENG);
  // A sample of what the built modules read, one or two of every family.
  for (int n : {0, 1, 5, 6, 7, 22, 30, 31, 40, 50, 60, 61, 62, 63, 64, 71, 72, 73, 75, 76, 77, 78, 79, 80, 81, 82, 83,
                85, 88, 89, 92, 94, 96, 155, 161, 166, 176, 181, 221, 222, 223, 225, 229, 240, 241, 245, 246, 247, 250,
                266, 280, 281, 284, 300, 335, 340, 380, 400, 420, 443, 444, 446, 501, 516, 531, 555, 558, 715, 721,
                730, 733, 800, 801, 802, 890, 930, 973, 999}) {
    EXPECT_NE(Name(n), "") << n;
  }
  const std::pair<int, const char*> tcp[] = {
      {457, "TCP flange offset X"}, {458, "TCP arm link 1 / shoulder radius"}, {459, "TCP arm link 2"},
      {460, "TCP wrist lateral offset"}, {463, "TCP flange offset Y"}, {464, "TCP shoulder height"},
      {465, "TCP upper arm length"}, {466, "TCP forearm length"}, {469, "TCP flange offset Z"}};
  for (const auto& [n, name] : tcp) EXPECT_EQ(Name(n), name) << n;

  // Kinds and their labels agree: an enumeration labels its values, the
  // limits lie in order, texts fit their screen columns.
  for (int n = 0; n < PARAM_COUNT; ++n) {
    const ParamRecord& r = Rec(n);
    if (r.name == nullptr) continue;
    EXPECT_LE(r.min, r.max) << n;
    EXPECT_LT(std::strlen(r.name), 80u) << n;
    if (r.unit != nullptr) {
      EXPECT_LT(std::strlen(r.unit), 20u) << n;
    }
    if (r.kind == PARAM_KIND_OPTION) {
      EXPECT_STRNE(r.options[0], "") << n;
    }
    if (r.group == 16 || r.group == 17) {
      EXPECT_NE(Name(n + 2), "") << n;  // a whole port triple
    }
  }
  EXPECT_EQ(Rec(715).group, 17);
  EXPECT_EQ(Rec(500).group, 16);
  EXPECT_EQ(Rec(3).axis, 3);
}

// The operator sees the status bar's mode and run-state texts, the screen
// titles and the softkey labels on every screen: each key that does
// something needs a label, and a menu whose second page does nothing must
// keep text base + 6 empty, or the page key opens a page of dead keys.
TEST_F(ShippedLangTest, StatusBarAndSoftkeyTextsArePresent) {
  gParamTable[240].value = 0.0;
  ASSERT_EQ(Lang_LoadStartupFiles(), 2);

  for (int mode : {0, 1, 2, 8, 9, 10, 11}) EXPECT_NE(Text(mode), "") << "mode " << mode;
  for (int n = 20; n <= 26; ++n) EXPECT_NE(Text(n), "") << "run state " << n;

  struct Menu {
    int menu;
    int base;
    std::vector<int> labelled;  // cells whose key does something
    bool secondPage;
  };
  const std::vector<Menu> menus = {
      {0, 300, {0, 1, 2, 3, 4, 5}, false},
      {1, 312, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, true},
      {2, 324, {0, 1, 2, 3, 4, 5, 6, 7, 9, 10}, true},
      {2, 572, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true},
      {3, 336, {0, 1, 2, 5}, false},
      {7, 384, {0, 1, 2, 3}, false},
      {8, 396, {0, 1, 3}, false},
      {9, 408, {0, 1, 2, 4, 5}, false},
      {11, 468, {0, 2, 3, 4, 5}, false},
      {12, 432, {0, 1, 2, 3, 4, 5}, false},
      {13, 420, {0, 1, 2, 3, 4, 5}, false},
      {14, 444, {0, 1, 2, 3, 4, 5}, false},
      {15, 456, {0, 1, 2}, false},
      {16, 480, {0, 1, 2}, false},
      {17, 500, {0, 1, 2, 3, 4, 5, 6, 7, 8}, true},
      {18, 512, {0, 1, 2, 3, 5}, false},
      {19, 524, {0, 1, 2, 5}, false},
      {20, 372, {0, 1, 2, 3, 4, 5}, false},
      {21, 536, {1, 2, 3, 4}, false},
      {22, 548, {0, 1}, false},
      {23, 560, {0, 1, 2, 3, 4, 5, 6, 7}, true},
      {24, 584, {0, 1, 2, 5}, false},
      {25, 596, {0, 1, 2, 5}, false},
      {26, 628, {5}, false},
      {27, 640, {5}, false},
  };
  for (const Menu& m : menus) {
    for (int cell : m.labelled) EXPECT_NE(Text(m.base + cell), "") << "menu " << m.menu << " cell " << cell;
    EXPECT_EQ(Text(m.base + 6) != "", m.secondPage) << "menu " << m.menu;
  }
}

// Every text number the code shows is named in core/machine/text_numbers.h
// (tools/check_names.py refuses one named or written anywhere else): the
// shipped English file has a text for each, and for every number of every
// range (NAME_FIRST with NAME_COUNT); the formats hold their callers'
// conversions.
TEST_F(ShippedLangTest, EveryTextTheCodeShowsHasAnEnglishText) {
  gParamTable[240].value = 0.0;
  ASSERT_EQ(Lang_LoadStartupFiles(), 2);
  std::ifstream header(std::string(CNC_SOURCE_DIR) + "/core/machine/text_numbers.h");
  ASSERT_TRUE(header.good());
  std::map<std::string, int> named;
  const std::regex definition(R"(^inline constexpr int (\w+) = (\d+);)");
  for (std::string line; std::getline(header, line);) {
    std::smatch m;
    if (std::regex_search(line, m, definition)) named[m[1]] = std::stoi(m[2]);
  }
  ASSERT_GT(named.size(), 100u);  // the header was read
  std::set<int> numbers;
  for (const auto& [name, value] : named) {
    if (!name.ends_with("_COUNT")) {
      numbers.insert(value);
      continue;
    }
    const std::string base = name.substr(0, name.size() - 6);
    auto first = named.find(base + "_FIRST");
    if (first == named.end()) first = named.find(base);
    ASSERT_NE(first, named.end()) << name << " counts no range";
    for (int k = 0; k < value; ++k) numbers.insert(first->second + k);
  }
  for (int n : numbers) EXPECT_NE(Text(n), "") << "text " << n << " has no English text";

  EXPECT_TRUE(Fmt_Matches(Lang_Text(TEXT_BREAK_SLOT_LINE), 1, "/mnt/nand1-1/a.nc", 12, 1, 2, 3));
  EXPECT_TRUE(Fmt_Matches(Lang_Text(TEXT_FILE_WRONG_SIZE), "/mnt/nand1-1/setting"));
  EXPECT_TRUE(Fmt_Matches(Lang_Text(TEXT_PARAMS_REPLACED), "/mnt/nand1-1/setting", "1 2"));
  EXPECT_TRUE(Fmt_Matches(Lang_Text(TEXT_EEPROM_OUT_OF_RANGE), "tool"));
  EXPECT_TRUE(Fmt_Matches(Lang_Text(TEXT_RUN_FIRST_PROGRAM), 1001, 0));
  for (int n : {TEXT_LINE_EXECUTED, TEXT_LINE_INDEXED, TEXT_PREVIEW_STARTED, TEXT_HOMING_GRID_FIRST,
                TEXT_KEY_PAGE0_BUTTON_FIRST, TEXT_PORT_COLUMN_FIRST, TEXT_HISTORY_CAPTION_FIRST}) {
    EXPECT_TRUE(Fmt_Matches(Lang_Text(n))) << n;
  }
}

}  // namespace
