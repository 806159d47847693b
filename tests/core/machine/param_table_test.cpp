// Parameter table: file layouts, loads, single saves, post-load fix-ups after
// load and commit, USB export and import.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/text_numbers.h"
#include "core/machine/param_exchange.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/periph/usb_disk.h"
#include "interp/parse/lang_texts.h"
#include "tests/fakes/fake_motion_device.h"
#include "tests/fakes/fake_offsets.h"
#include "tests/fakes/fake_param_push.h"
#include "tests/fakes/fake_ui_services.h"
#include "tests/support/sandbox.h"
#include "tools/nand_table.h"

namespace {

// Checks the parameter table against its files: tests write raw bytes, call a load, save, commit,
// import or export, then compare table values, file bytes, fake counters and operator messages.
// The table and the fakes are globals, so the fixtures put them back to a known state first. A
// file is a row of 8-byte doubles, the setting file starting at parameter 0 and the coordinate
// file at 300. Two fixtures build on the basic one: one sends a table of fix-up cases through both
// load and commit, the other damages files and reads the resulting messages.
std::vector<uint8_t> Doubles(const std::vector<double>& values) {
  std::vector<uint8_t> out(values.size() * 8);
  for (size_t i = 0; i < values.size(); ++i) std::memcpy(out.data() + 8 * i, &values[i], 8);
  return out;
}

// Copies the bytes out, since a byte buffer gives no alignment promise for a double. There is no
// bounds check: entry n must lie inside the file.
double DoubleAt(const std::vector<uint8_t>& bytes, size_t n) {
  double v = 0;
  std::memcpy(&v, bytes.data() + 8 * n, 8);
  return v;
}

// Which byte ranges differ between two files of equal size.
std::vector<size_t> ChangedBytes(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  // Only the common length is compared, so callers must know the sizes match. The offsets come out
  // ascending, which lets a test take front() and back() as the ends of the changed range.
  std::vector<size_t> out;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    if (a[i] != b[i]) out.push_back(i);
  return out;
}

// Basic fixture: an all-zero table without limits or option labels, three axes, no USB disk and
// fake counters at 0.
class ParamTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    for (auto& r : gParamTable) {
      r.value = 0.0;
      // Limits of 0 and 0 mean that the row has none. The damaged-file tests rely on this: they
      // give a range to a few rows and expect no message about the others.
      r.min = r.max = 0;
      r.kind = PARAM_KIND_INT;
      std::memset(r.options, 0, sizeof r.options);
    }
    // The controller's axis count and the board's are separate variables; tests that change one
    // change the other with it.
    gAxisCount = 3;
    gFakeBoardAxisCount = 3;
    gFakeDriverSwitch.clear();
    gFakeApplyParamsCalls = 0;
    gFakeSelectToolOffsetsCalls = 0;
    gUsbCount = 0;
    std::memset(gUsbMounts, 0, sizeof gUsbMounts);
  }

  static void Commit(const std::vector<ParamEdit>& edits) { Param_CommitEdits(edits); }
};

TEST_F(ParamTest, WholeSavesWriteValueNAtByte8N) {
  // Each value is exact in binary and differs from its neighbours (10 gives 15.25, 11 gives
  // 16.75), so an entry shifted by one place cannot pass.
  for (int n = 0; n < PARAM_COUNT; ++n) Param_Set(n, n * 1.5 + 0.25);
  ASSERT_EQ(Param_SaveSettingFile(), 0);
  ASSERT_EQ(Param_SaveCoordinateFile(), 0);

  std::vector<uint8_t> setting = ReadBytes(SETTING_FILE_PATH);
  ASSERT_EQ(setting.size(), 8000u);
  // All of 0 to 999 are in this file, including 300 to 344, which the coordinate file holds as
  // well.
  for (size_t n = 0; n < 1000; ++n)
    ASSERT_EQ(DoubleAt(setting, n), n == PARAM_SERVICE_CODE ? 0.0 : n * 1.5 + 0.25) << n;

  std::vector<uint8_t> coord = ReadBytes(COORDINATE_FILE_PATH);
  ASSERT_EQ(coord.size(), 360u);
  // Entry i is parameter 300 + i, so 45 entries of 8 bytes make the 360 and end at parameter 344.
  for (size_t i = 0; i < 45; ++i) ASSERT_EQ(DoubleAt(coord, i), (300 + i) * 1.5 + 0.25) << i;
}

TEST_F(ParamTest, ShortFileLoadsItsValuesAndLeavesTheRest) {
  // 200 whole entries and 5 stray bytes: parameters 0 to 199 come from the file, and the 7 set
  // below must survive from 200 up.
  std::vector<double> file(200);
  for (int n = 0; n < 200; ++n) file[static_cast<size_t>(n)] = 1000 + n;
  std::vector<uint8_t> bytes = Doubles(file);
  bytes.resize(bytes.size() + 5, 0xFF);  // a torn last entry is not taken
  WriteBytes(SETTING_FILE_PATH, bytes);
  for (int n = 200; n < 1000; ++n) Param_Set(n, 7);
  // Set to 1 beforehand so that the 0 expected after the load shows that the load itself switched
  // it off.
  SysVar_Set(SYSVAR_RTCP_MODE, 1);

  Param_LoadSettingFile();

  // 4, 5 and the floors are derived by the fix-ups; check the untouched ones.
  for (int n : {0, 1, 2, 3, 10, 64, 150, 199}) EXPECT_EQ(Param_Get(n), 1000 + n) << n;
  for (int n : {200, 201, 240, 500, 800, 999}) EXPECT_EQ(Param_Get(n), 7) << n;
  EXPECT_EQ(SysVar_Get(SYSVAR_RTCP_MODE), 0.0);
  EXPECT_EQ(gFakeSelectToolOffsetsCalls, 1);
  // The first axis takes its pulses from parameter 1, which the file set to 1000 + 1.
  EXPECT_EQ(PlanPara_Current().pulsesPerUnit[0], 1001);  // rebuilt after the load
}

TEST_F(ParamTest, MissingFileAndDamagedEntriesKeepValues) {
  Param_Set(10, 3.5);
  Param_Set(11, 4.5);
  Param_Set(12, 5.5);
  Param_LoadSettingFile();  // no file at all
  EXPECT_EQ(Param_Get(10), 3.5);

  // Damage is judged entry by entry: 10 and 11 keep 3.5 and 4.5, while the sound entry 12 of the
  // same file is taken.
  std::vector<double> file(1000, 2.0);
  file[10] = std::numeric_limits<double>::quiet_NaN();
  file[11] = std::numeric_limits<double>::infinity();
  WriteBytes(SETTING_FILE_PATH, Doubles(file));
  Param_LoadSettingFile();
  EXPECT_EQ(Param_Get(10), 3.5);
  EXPECT_EQ(Param_Get(11), 4.5);
  EXPECT_EQ(Param_Get(12), 2.0);
}

TEST_F(ParamTest, SaveOnePatchesOnlyItsEntry) {
  // Both files start out as zeros, the values the fixture put in the table.
  ASSERT_EQ(Param_SaveSettingFile(), 0);
  ASSERT_EQ(Param_SaveCoordinateFile(), 0);
  const std::vector<uint8_t> setting0 = ReadBytes(SETTING_FILE_PATH);
  const std::vector<uint8_t> coord0 = ReadBytes(COORDINATE_FILE_PATH);

  // Now every value in memory differs from the files, so a single save that wrote more than its
  // own entry would change bytes outside the expected range.
  for (int n = 0; n < PARAM_COUNT; ++n) Param_Set(n, 42.0 + n);

  EXPECT_EQ(Param_SaveOne(10), 0);
  std::vector<uint8_t> setting1 = ReadBytes(SETTING_FILE_PATH);
  std::vector<size_t> changed = ChangedBytes(setting0, setting1);
  ASSERT_FALSE(changed.empty());
  // Entry 10 covers bytes 80 to 87. The bounds are not tested for equality because some of the
  // eight bytes of 52.0 are zero, as they were before.
  EXPECT_GE(changed.front(), 80u);
  EXPECT_LE(changed.back(), 87u);
  EXPECT_EQ(DoubleAt(setting1, 10), 52.0);
  EXPECT_EQ(ReadBytes(COORDINATE_FILE_PATH), coord0);

  // In the coordinate file 305 is entry 305 - 300 = 5, bytes 40 to 47.
  EXPECT_EQ(Param_SaveOne(305), 0);
  std::vector<uint8_t> coord1 = ReadBytes(COORDINATE_FILE_PATH);
  changed = ChangedBytes(coord0, coord1);
  ASSERT_FALSE(changed.empty());
  EXPECT_GE(changed.front(), 40u);
  EXPECT_LE(changed.back(), 47u);
  EXPECT_EQ(ReadBytes(SETTING_FILE_PATH), setting1);  // 305 lives in the coordinate file

  // 201 and 202 have a place in the setting file and are still refused a single save; the other
  // numbers have no entry in either file. A refusal returns -1 and leaves both files as they were.
  for (int n : {201, 202, -1, 1000, 1499, 5000}) {
    EXPECT_EQ(Param_SaveOne(n), -1) << n;
    EXPECT_EQ(ReadBytes(SETTING_FILE_PATH), setting1) << n;
    EXPECT_EQ(ReadBytes(COORDINATE_FILE_PATH), coord1) << n;
  }
}

// A single save patches a file that is already there. Without one it returns -1 and creates
// nothing, as one entry alone would not make a whole file.
TEST_F(ParamTest, SaveOneCreatesNoMissingFile) {
  EXPECT_EQ(Param_SaveOne(10), -1);
  EXPECT_EQ(Param_SaveOne(305), -1);
  EXPECT_FALSE(Exists(SETTING_FILE_PATH));
  EXPECT_FALSE(Exists(COORDINATE_FILE_PATH));
}

TEST_F(ParamTest, CoordinateFileLoadOrCreate) {
  Param_Set(305, 9);
  // A return of 1 means that the file was missing: parameter 305 loses its 9, and a file of 45
  // zeros is written. A return of 0 means that an existing file was loaded.
  EXPECT_EQ(Param_LoadCoordinateFile(), 1);
  EXPECT_EQ(Param_Get(305), 0);
  EXPECT_EQ(ReadBytes(COORDINATE_FILE_PATH), std::vector<uint8_t>(360, 0));

  std::vector<double> file(45);
  for (size_t i = 0; i < 45; ++i) file[i] = 0.5 * static_cast<double>(i);
  WriteBytes(COORDINATE_FILE_PATH, Doubles(file));
  EXPECT_EQ(Param_LoadCoordinateFile(), 0);
  EXPECT_EQ(Param_Get(300), 0.0);
  // Last entry: 44 * 0.5 = 22.
  EXPECT_EQ(Param_Get(344), 22.0);
}

// ---- post-load fix-ups, after a load and after a commit -------------------

struct FixupCase {
  const char* what;
  // Goes to both axis counts, the board's and the controller's.
  int axes;
  // Values present before the fix-ups run. Parameters not named here are 0 on both paths, through
  // the zero-filled file or through the fixture.
  std::map<int, double> given;
  // Only these are compared afterwards. A value repeated from the given ones states that the
  // fix-up must leave it alone.
  std::map<int, double> expected;
};

// Takes the place of a speed that is zero, negative or next to zero, and of the speeds 222 and 223
// when their axis does not exist.
const double kBig = 99999;

// Per revolution, the count is divided by 360: 720 in parameter 6 gives 2 in 4, and 3600 in 8
// gives 10 in 5. With 7 at 0 the 720 passes unchanged. With 4 axes, a 1 in either 443 or 444 sets
// the pair to 3 and 4; otherwise 444 follows 443 round the cycle 3, 4, 5, 3, whatever it held, and
// a 443 of 6 leaves it alone. A rotary fifth axis zeroes 304, 309, 314 and 339 but keeps 344; a
// rotary fourth zeroes 303 and 338 but keeps 343.
const FixupCase kFixups[] = {
    {"per-revolution fourth axis", 3, {{6, 720}, {7, 1}}, {{4, 2}}},
    {"per-unit fourth axis", 3, {{6, 720}, {7, 0}}, {{4, 720}}},
    {"per-revolution fifth axis", 5, {{8, 3600}, {9, 1}}, {{5, 10}}},
    {"speed floors", 5, {{65, 0}, {66, -5}, {67, 1e-10}, {68, 600}, {222, 0}, {223, 50}},
     {{65, kBig}, {66, kBig}, {67, kBig}, {68, 600}, {222, kBig}, {223, 50}}},
    {"acceleration floors", 3, {{285, 250}, {287, 0}}, {{285, 250}, {286, 1000}, {287, 1000}, {289, 1000}}},
    {"toolpath view mode 2 needs chords", 3, {{245, 2}, {73, 0}}, {{245, 0}}},
    {"toolpath view mode 2 kept with chords", 3, {{245, 2}, {73, 1}}, {{245, 2}}},
    {"3 axes clean-up", 3, {{555, 1}, {558, 1}, {222, 50}, {223, 60}},
     {{555, 0}, {558, 0}, {222, kBig}, {223, kBig}}},
    {"4 axes: 443 too low", 4, {{443, 1}, {444, 9}}, {{443, 3}, {444, 4}}},
    {"4 axes: 444 too low", 4, {{443, 4}, {444, 1}}, {{443, 3}, {444, 4}}},
    {"4 axes: A then B", 4, {{443, 3}, {444, 9}}, {{443, 3}, {444, 4}}},
    {"4 axes: B then C", 4, {{443, 4}, {444, 3}}, {{443, 4}, {444, 5}}},
    {"4 axes: C then A", 4, {{443, 5}, {444, 4}}, {{443, 5}, {444, 3}}},
    {"4 axes: other letter keeps 444", 4, {{443, 6}, {444, 7}}, {{443, 6}, {444, 7}}},
    {"4 axes: fifth axis off", 4, {{558, 1}, {222, 50}, {223, 60}, {555, 1}},
     {{558, 0}, {222, 50}, {223, kBig}, {555, 1}}},
    {"first three axes never rotary", 5, {{446, 1}, {447, 1}, {448, 1}, {302, 8}, {307, 8}},
     {{446, 0}, {447, 0}, {448, 0}, {302, 8}, {307, 8}}},
    {"rotary fifth axis has no work offsets", 5,
     {{450, 1}, {304, 1}, {309, 2}, {314, 3}, {339, 4}, {344, 5}, {303, 6}},
     {{304, 0}, {309, 0}, {314, 0}, {339, 0}, {344, 5}, {303, 6}}},
    {"rotary fourth axis has no work offsets", 5, {{449, 1}, {303, 1}, {338, 2}, {343, 3}, {304, 4}},
     {{303, 0}, {338, 0}, {343, 3}, {304, 4}}},
    {"spindle axis from parameter 80", 3, {{80, 2.7}}, {{80, 2.7}}},
};

// googletest finds this overload by argument-dependent lookup and prints the case's name where it
// would otherwise dump the bytes of the struct.
void PrintTo(const FixupCase& c, std::ostream* os) { *os << c.what; }

// Runs each case through a load and through a commit, with one Check for both, so the two paths
// cannot drift apart in their fix-ups.
class FixupTest : public ParamTest, public ::testing::WithParamInterface<FixupCase> {
 protected:
  void Check(const FixupCase& c) {
    for (const auto& [n, v] : c.expected) EXPECT_DOUBLE_EQ(Param_Get(n), v) << c.what << ": parameter " << n;
    // Parameter 80 keeps its 2.7 in the table; the axis taken from it is the integer part, 2, held
    // in a variable of its own and therefore compared separately.
    if (c.given.count(80)) {
      EXPECT_EQ(gSpindleAxis.load(), 2) << c.what;
    }
  }
};

TEST_P(FixupTest, AfterLoad) {
  const FixupCase& c = GetParam();
  gFakeBoardAxisCount = c.axes;
  gAxisCount = c.axes;
  // A full-length file, so that no parameter is left out of the load; work offsets such as 304
  // arrive through it too.
  std::vector<double> file(1000, 0.0);
  for (const auto& [n, v] : c.given) file[static_cast<size_t>(n)] = v;
  WriteBytes(SETTING_FILE_PATH, Doubles(file));
  Param_LoadSettingFile();
  Check(c);
}

TEST_P(FixupTest, AfterCommit) {
  const FixupCase& c = GetParam();
  gFakeBoardAxisCount = c.axes;
  gAxisCount = c.axes;
  // The edits hold the case's values alone; the rest of the table is still at the fixture's 0,
  // which matches the zero-filled file of the load test.
  std::vector<ParamEdit> edits;
  for (const auto& [n, v] : c.given) edits.push_back({n, v});
  Param_CommitEdits(edits);
  Check(c);
}

INSTANTIATE_TEST_SUITE_P(Cases, FixupTest, ::testing::ValuesIn(kFixups));

TEST_F(ParamTest, CommitTakesEditsAndSaves) {
  Param_Set(0, 3.0);
  Param_Set(11, 4.0);
  Param_Set(800, 5.0);

  // Unusable edits are skipped singly: the NaN for 11 and the two numbers outside the table do not
  // stop 10 and 79 from being taken.
  Commit({{10, 12.5},
          {11, std::numeric_limits<double>::quiet_NaN()},  // never taken
          {5000, 1.0},                                      // out of the table
          {-1, 1.0},
          {79, 2.0}});

  EXPECT_EQ(Param_Get(0), 3.0);
  EXPECT_EQ(Param_Get(10), 12.5);
  EXPECT_EQ(Param_Get(11), 4.0);
  EXPECT_EQ(Param_Get(79), 2.0);
  EXPECT_EQ(Param_Get(800), 5.0);  // the tool in the spindle, as confirmed
  std::vector<uint8_t> setting = ReadBytes(SETTING_FILE_PATH);
  ASSERT_EQ(setting.size(), 8000u);
  EXPECT_EQ(DoubleAt(setting, 10), 12.5);
  // The tool offsets are selected once for the whole commit, not once per edit.
  EXPECT_EQ(gFakeSelectToolOffsetsCalls, 1);

  // Even with 802 set, a commit without edits must leave 800 as it is.
  Param_Set(802, 1);
  Param_Set(800, 5.0);
  Commit({});
  EXPECT_EQ(Param_Get(800), 5.0);
}

// The service code is set at every start and lives in no file: every writer
// puts 0 in its slot, an import keeps the code, and its text is masked.
TEST_F(ParamTest, ServiceCodeNeverReachesAFile) {
  gUsbCount = 1;
  std::strcpy(gUsbMounts[0], "/udisk-sda1");
  WriteFile("/udisk-sda1/keep", "");
  Param_Set(PARAM_SERVICE_CODE, 123456);
  Param_Set(269, 5.0);
  ASSERT_EQ(Param_SaveSettingFile(), 0);
  EXPECT_EQ(DoubleAt(ReadBytes(SETTING_FILE_PATH), PARAM_SERVICE_CODE), 0.0);
  EXPECT_EQ(DoubleAt(ReadBytes(SETTING_FILE_PATH), 269), 5.0);
  // Filling the file with 9 shows that the single save really overwrites the slot with 0; a save
  // that merely skipped the code would leave the 9 there.
  WriteBytes(SETTING_FILE_PATH, Doubles(std::vector<double>(1000, 9.0)));
  ASSERT_EQ(Param_SaveOne(PARAM_SERVICE_CODE), 0);
  EXPECT_EQ(DoubleAt(ReadBytes(SETTING_FILE_PATH), PARAM_SERVICE_CODE), 0.0);
  std::string failed;
  EXPECT_EQ(Param_ExportSettingFile(failed), PARAM_EXPORTED);
  EXPECT_EQ(DoubleAt(ReadBytes("/udisk-sda1/setting"), PARAM_SERVICE_CODE), 0.0);
  // The zeros went to the files only: the code in memory outlives two saves and an export.
  EXPECT_EQ(Param_Get(PARAM_SERVICE_CODE), 123456.0);

  std::vector<double> file(1000, 0.0);
  // An import must ignore even a plausible number in this slot.
  file[PARAM_SERVICE_CODE] = 42.0;
  WriteBytes(FACTORY_SETTING_PATH, Doubles(file));
  ASSERT_EQ(Param_ImportSettingFile(FACTORY_SETTING_PATH), 0);
  EXPECT_EQ(Param_Get(PARAM_SERVICE_CODE), 123456.0);
  char text[PARAM_VALUE_TEXT_SIZE];
  Param_FormatValueText(PARAM_SERVICE_CODE, 123456.0, text);
  EXPECT_STREQ(text, "******");
}

TEST_F(ParamTest, ExportNeedsUsbDisk) {
  for (int n = 0; n < 1000; ++n) Param_Set(n, n + 0.5);
  // The fixture left the USB count at 0, so the export ends before it writes anything or touches
  // the drive switch.
  std::string failed;
  EXPECT_EQ(Param_ExportSettingFile(failed), PARAM_EXPORT_NO_USB);
  EXPECT_TRUE(gFakeDriverSwitch.empty());

  // Writing a file makes the mount directory exist. A listed mount without its directory fails, as
  // the next test shows.
  WriteFile("/udisk-sda1/keep", "");
  gUsbCount = 1;
  std::strcpy(gUsbMounts[0], "/udisk-sda1");
  EXPECT_EQ(Param_ExportSettingFile(failed), PARAM_EXPORTED);
  std::vector<uint8_t> file = ReadBytes("/udisk-sda1/setting");
  ASSERT_EQ(file.size(), 8000u);
  EXPECT_EQ(DoubleAt(file, 999), 999.5);
  // A successful export sets the drive switch to 0 exactly once.
  EXPECT_EQ(gFakeDriverSwitch, std::vector<int>{0});
  EXPECT_TRUE(failed.empty());
}

TEST_F(ParamTest, AFailedExportNamesTheFileAndWhy) {
  gUsbCount = 1;
  // The disk is listed but its directory does not exist, so opening the target fails with ENOENT,
  // whose system text follows the path in the message.
  std::strcpy(gUsbMounts[0], "/udisk-gone");
  std::string failed;
  EXPECT_EQ(Param_ExportSettingFile(failed), PARAM_EXPORT_NOT_WRITTEN);
  EXPECT_EQ(failed, "/udisk-gone/setting (No such file or directory)");
  EXPECT_TRUE(gFakeDriverSwitch.empty());
}

TEST_F(ParamTest, ImportOfMissingFileChangesNothing) {
  Param_Set(3, 8.0);
  // A missing file and a null path both give 1. All the refusals here come before the values are
  // applied, so the apply counter stays at 0 and parameter 3 keeps its 8.
  EXPECT_EQ(Param_ImportSettingFile("/mnt/nand1-1/.setting"), 1);
  EXPECT_EQ(Param_ImportSettingFile(nullptr), 1);
  // A FIFO is refused before anything waits for a writer.
  ASSERT_EQ(::mkfifo(Host("/mnt/nand1-1/.setting").c_str(), 0600), 0);
  EXPECT_EQ(Param_ImportSettingFile("/mnt/nand1-1/.setting"), SETTING_IMPORT_NOT_REGULAR);
  EXPECT_EQ(Param_Get(3), 8.0);
  EXPECT_EQ(gFakeApplyParamsCalls, 0);
}

// The values an import takes, and the texts the parameter screen's rows then
// show for them.
TEST_F(ParamTest, ImportTakesValuesAndTheirTextsFollowTheKind) {
  std::vector<double> file(1000, 1.0);
  file[1] = 800.25;                                           // kind 1: "%.3f"
  file[2] = 2.5;
  file[3] = 3.5;
  file[20] = 42.9;                                            // kind 0: "%d"
  file[21] = 1.0;                                             // kind 2: label 1
  file[22] = 9.0;                                             // kind 2 outside 0..7: "%d"
  file[23] = 1e20;                                            // "%.3f" would not fit
  file[700] = 7.0;
  WriteBytes(FACTORY_SETTING_PATH, Doubles(file));
  // The file holds bare doubles; how a value is shown depends on the kind in the table, so the
  // kinds are set here. Rows 20 and 700 keep the integer kind from the fixture.
  gParamTable[1].kind = PARAM_KIND_REAL;
  gParamTable[2].kind = PARAM_KIND_REAL;
  gParamTable[21].kind = PARAM_KIND_OPTION;
  gParamTable[22].kind = PARAM_KIND_OPTION;
  gParamTable[23].kind = PARAM_KIND_REAL;
  std::strcpy(gParamTable[21].options[1], "Metric");
  EXPECT_EQ(Param_ImportSettingFile(FACTORY_SETTING_PATH), 0);

  EXPECT_EQ(Param_Get(1), 800.25);
  EXPECT_EQ(Param_Get(2), 2.5);
  EXPECT_EQ(Param_Get(3), 3.5);
  EXPECT_EQ(Param_Get(700), 7.0);
  // The integer kind cuts rather than rounds, 42.9 showing as 42, and an option value without a
  // label falls back to its number. For 1e20, three decimals would take 21 + 1 + 3 = 25
  // characters, so the exponent form is shown.
  const std::vector<std::pair<int, std::string>> expected = {
      {1, "800.250"}, {2, "2.500"}, {20, "42"}, {21, "Metric"}, {22, "9"}, {23, "1e+20"}, {700, "7"}};
  for (const auto& [n, shown] : expected) {
    char text[PARAM_VALUE_TEXT_SIZE];
    Param_FormatValueText(n, Param_Get(n), text);
    EXPECT_EQ(text, shown) << n;
  }
  // One apply for the whole import, however many values changed.
  EXPECT_EQ(gFakeApplyParamsCalls, 1);
}

// Takes the shipped text table through the real path: parse it, write the binary files into the
// sandbox, load them and compare the planner's values.
TEST_F(ParamTest, ShippedDefaultsLoadAsASimulatedMill) {
  std::ifstream in(std::string(CNC_SOURCE_DIR) + "/data/nand/params.txt");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  NandTable table;
  std::string error;
  ASSERT_TRUE(NandTable_Parse(text, table, error)) << error;
  ASSERT_TRUE(NandTable_WriteFiles(table, "/mnt/nand1-1"));

  Param_LoadSettingFile();
  EXPECT_EQ(Param_LoadCoordinateFile(), 0);

  const PlanPara& p = PlanPara_Current();
  EXPECT_EQ(p.pulsesPerUnit[0], 1000);
  EXPECT_EQ(p.pulsesPerUnit[1], 1000);
  EXPECT_EQ(p.pulsesPerUnit[2], 1000);
  EXPECT_EQ(p.period, 0.001);
  EXPECT_EQ(p.windowLength, 100);
  EXPECT_EQ(p.polylineacc, 800);
  EXPECT_EQ(p.jerk, 8000);
  // The per-revolution fix-up at work on shipped data: 36000 / 360 = 100.
  EXPECT_EQ(Param_Get(4), 100);  // 36000 pulses per turn of A
  EXPECT_EQ(Param_Get(305), -150);
  EXPECT_EQ(Param_Int(240), 0);
}

// ---- damaged files ------------------------------------------------------------

char kWrongSizeText[] = "%s has the wrong size";
// The first %s takes the file's path, the second the list of parameter numbers. An array and not a
// literal, because the language table points to writable characters.
char kReplacedText[] = "%s: damaged values ignored for parameters %s";

// The ways in which Damaged() can spoil a file. Random has a test of its own, since its list of
// bad parameters is not written out as an expected message.
enum class Damage { None, Empty, Short, Long, NaN, Inf, OutOfRange, BadLanguage, Random };

struct DamageCase {
  const char* name;
  bool coordinate;  // damage the coordinate file, else the setting file
  Damage damage;
  // Expected messages in order. A leading "%s" is replaced in the test by the path of the damaged
  // file.
  std::vector<std::string> messages;
};

// Starts from sound shipped files, so that a test spoils one and the other stays good. Both TEST_P
// and TEST_F use this fixture; GetParam() may be called only in the former.
class DamagedFileTest : public ParamTest, public ::testing::WithParamInterface<DamageCase> {
 protected:
  void SetUp() override {
    ParamTest::SetUp();
    gLangTexts[TEXT_FILE_WRONG_SIZE].text = kWrongSizeText;
    gLangTexts[TEXT_PARAMS_REPLACED].text = kReplacedText;
    std::ifstream in(std::string(CNC_SOURCE_DIR) + "/data/nand/params.txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string error;
    ASSERT_TRUE(NandTable_Parse(text, table_, error)) << error;
    ASSERT_TRUE(NandTable_WriteFiles(table_, "/mnt/nand1-1"));  // with the factory copy
    // Limits as the language file gives them (a few are enough here).
    for (int n = 1; n <= 3; ++n) Limits(n, 0.001, 1e6);
    Limits(305, -10000, 10000);
    Limits(240, 0, 2);
    // This fixture does not empty the ring, so the count at this point marks where a test's own
    // messages begin.
    firstMessage_ = gMsgCount.load();
  }
  void TearDown() override {
    gLangTexts[TEXT_FILE_WRONG_SIZE].text = gLangTexts[TEXT_PARAMS_REPLACED].text = nullptr;
    ParamTest::TearDown();
  }
  static void Limits(int n, double lo, double hi) {
    gParamTable[static_cast<size_t>(n)].min = lo;
    gParamTable[static_cast<size_t>(n)].max = hi;
  }
  // Takes the bytes by value, so the caller's sound copy is untouched.
  static std::vector<uint8_t> Damaged(std::vector<uint8_t> bytes, Damage d, bool coordinate) {
    const size_t first = coordinate ? 5 : 1;  // entry of 305 or of 1
    auto put = [&](size_t i, double v) { std::memcpy(bytes.data() + 8 * i, &v, 8); };
    switch (d) {
      case Damage::None: break;
      case Damage::Empty: bytes.clear(); break;
      // For the setting file this leaves 8 + 3 = 11 bytes: parameter 0 whole and a piece of 1. For
      // the coordinate file it is 43 bytes, ending inside 305.
      case Damage::Short: bytes.resize(8 * first + 3); break;  // a torn entry of first
      case Damage::Long: bytes.resize(bytes.size() + 100, 0x41); break;
      // Two neighbours, one with each sign of NaN, so the message has to list two numbers.
      case Damage::NaN: put(first, std::nan("")); put(first + 1, -std::nan("")); break;
      case Damage::Inf: put(first, std::numeric_limits<double>::infinity()); break;
      // Both values are finite, so a test for NaN and infinity lets them through and only the
      // limits catch them.
      case Damage::OutOfRange: put(first, coordinate ? -1e9 : 1e300); break;
      // Outside the 0 to 2 given to 240. For the setting file only: entry 240 lies beyond the 45
      // entries of the coordinate file, and put() does not check.
      case Damage::BadLanguage: put(240, 7); break;
      case Damage::Random: {
        // The fixed seed gives the same bytes on every run, as the standard defines this
        // generator's output.
        std::mt19937 rng(25);
        bytes.resize(1 << 20);
        for (auto& b : bytes) b = static_cast<uint8_t>(rng());
        break;
      }
    }
    return bytes;
  }
  std::vector<std::string> Messages() const {
    std::array<MsgEntry, MSG_RING_SIZE> ring{};
    const int n = Msg_Snapshot(ring);
    std::vector<std::string> out;
    // Indexes run over the total count and are reduced to slots. This holds while no more than
    // MSG_RING_SIZE lines were added since firstMessage_; beyond that, older ones are already
    // overwritten.
    for (int i = firstMessage_; i < n; ++i) out.emplace_back(ring[static_cast<size_t>(i % MSG_RING_SIZE)].text);
    return out;
  }
  NandTable table_;
  int firstMessage_ = 0;
};

// The start-up steps that read the two files, in their order (the language
// files in between are replaced by the limits set above).
void StartUpLoad() {
  Param_LoadSettingFile();
  Param_LoadCoordinateFile();
  // Must come last: it judges the values that both loads have put in the table, and would
  // otherwise check ones about to be replaced.
  Param_CheckLimits();
}

TEST_P(DamagedFileTest, StartsWithUsableValuesAndOneMessagePerProblem) {
  const DamageCase& c = GetParam();
  const char* path = c.coordinate ? COORDINATE_FILE_PATH : SETTING_FILE_PATH;
  WriteBytes(path, Damaged(c.coordinate ? NandTable_CoordinateBytes(table_) : NandTable_SettingBytes(table_), c.damage,
                           c.coordinate));
  StartUpLoad();

  std::vector<std::string> expected;
  // For example, "%s has the wrong size" becomes the path followed by " has the wrong size".
  for (const std::string& m : c.messages) expected.push_back(m.substr(0, 2) == "%s" ? path + m.substr(2) : m);
  EXPECT_EQ(Messages(), expected);
  const PlanPara& p = PlanPara_Current();
  // The shipped pulses must be in force in every case, even after an empty or cut file that no
  // longer holds parameters 1 to 3.
  for (int a = 0; a < 3; ++a) EXPECT_EQ(p.pulsesPerUnit[static_cast<size_t>(a)], table_.values[static_cast<size_t>(a + 1)]);
  EXPECT_EQ(Param_Int(240), 0);
  // Holds for damage to either file, as 305 has an entry in both.
  EXPECT_EQ(Param_Get(305), table_.values[305]);
  // One NaN or infinity left anywhere in the stored range would fail here, limits or not.
  for (int n = 0; n < PARAM_STORED_COUNT; ++n) ASSERT_TRUE(std::isfinite(Param_Get(n))) << n;
}

// An empty or cut file gives the size message alone, without a second one for the values it lacks.
// The lambda turns each name into the end of the test name, where googletest takes only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFileTest,
    ::testing::Values(
        DamageCase{"Whole", false, Damage::None, {}},
        DamageCase{"SettingEmpty", false, Damage::Empty, {"%s has the wrong size"}},
        DamageCase{"SettingShort", false, Damage::Short, {"%s has the wrong size"}},
        DamageCase{"SettingLong", false, Damage::Long, {"%s has the wrong size"}},
        DamageCase{"SettingNaN", false, Damage::NaN, {"%s: damaged values ignored for parameters 1, 2"}},
        DamageCase{"SettingInf", false, Damage::Inf, {"%s: damaged values ignored for parameters 1"}},
        DamageCase{"SettingOutOfRange", false, Damage::OutOfRange, {"%s: damaged values ignored for parameters 1"}},
        DamageCase{"SettingLanguage", false, Damage::BadLanguage, {"%s: damaged values ignored for parameters 240"}},
        DamageCase{"CoordinateEmpty", true, Damage::Empty, {"%s has the wrong size"}},
        DamageCase{"CoordinateShort", true, Damage::Short, {"%s has the wrong size"}},
        DamageCase{"CoordinateLong", true, Damage::Long, {"%s has the wrong size"}},
        DamageCase{"CoordinateNaN", true, Damage::NaN, {"%s: damaged values ignored for parameters 305, 306"}},
        DamageCase{"CoordinateOutOfRange", true, Damage::OutOfRange,
                   {"%s: damaged values ignored for parameters 305"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A megabyte of random bytes: every value of the table is finite, the
// checked ones lie within their limits, and the two messages are bounded.
TEST_F(DamagedFileTest, RandomSettingFile) {
  // 1048576 random bytes where 8000 belong, so both the size and the single values are wrong.
  WriteBytes(SETTING_FILE_PATH, Damaged(NandTable_SettingBytes(table_), Damage::Random, false));
  StartUpLoad();
  const std::vector<std::string> m = Messages();
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0], std::string(SETTING_FILE_PATH) + " has the wrong size");
  // rfind from position 0 can match only at the start, so this tests for the prefix and leaves the
  // list of numbers open.
  EXPECT_EQ(m[1].rfind(std::string(SETTING_FILE_PATH) + ": damaged values ignored for parameters ", 0), 0u) << m[1];
  // The list of numbers has to be cut to fit, since the ring drops a text that is too long instead
  // of shortening it.
  EXPECT_LE(m[1].size(), static_cast<size_t>(MSG_TEXT_MAX));
  for (int n = 0; n < PARAM_STORED_COUNT; ++n) ASSERT_TRUE(std::isfinite(Param_Get(n))) << n;
  // The replacements have to satisfy the limits too, not merely be finite.
  for (int n = 1; n <= 3; ++n) EXPECT_TRUE(Param_Get(n) >= 0.001 && Param_Get(n) <= 1e6) << n;
  EXPECT_GE(Param_Int(240), 0);
  EXPECT_LE(Param_Int(240), 2);
}

// A value on either limit is kept; the next double past one is replaced by
// the factory value and named (setting file: parameters 1..3 within 0.001
// to 1e6; coordinate file: 305 and 306 within -10000 to 10000).
TEST_F(DamagedFileTest, ValuesOnTheirLimitsAreKeptAndOnePastIsReplaced) {
  // The fixture gives no limits to 306; without these its value past the edge would be kept and no
  // message would come.
  Limits(306, -10000, 10000);
  auto put = [](std::vector<uint8_t>& bytes, size_t i, double v) { std::memcpy(bytes.data() + 8 * i, &v, 8); };
  std::vector<uint8_t> setting = NandTable_SettingBytes(table_);
  put(setting, 1, 1e6);
  put(setting, 2, 0.001);
  // The next double above 1e6 is only about 1.2e-10 larger, so a check with a tolerance would let
  // it pass.
  put(setting, 3, std::nextafter(1e6, 2e6));
  WriteBytes(SETTING_FILE_PATH, setting);
  std::vector<uint8_t> coordinate = NandTable_CoordinateBytes(table_);
  put(coordinate, 5, -10000);  // entry of 305
  put(coordinate, 6, std::nextafter(-10000.0, -2e4));
  WriteBytes(COORDINATE_FILE_PATH, coordinate);
  StartUpLoad();
  // One message for each file, the setting file first, and the values exactly on a limit are not
  // named.
  EXPECT_EQ(Messages(), (std::vector<std::string>{
                            std::string(SETTING_FILE_PATH) + ": damaged values ignored for parameters 3",
                            std::string(COORDINATE_FILE_PATH) + ": damaged values ignored for parameters 306"}));
  EXPECT_EQ(Param_Get(1), 1e6);
  EXPECT_EQ(Param_Get(2), 0.001);
  EXPECT_EQ(Param_Get(3), table_.values[3]);
  EXPECT_EQ(Param_Get(305), -10000);
  EXPECT_EQ(Param_Get(306), table_.values[306]);
}

// Takes the path, the bytes found and the bytes expected.
char kImportWrongSizeText[] = "%s not imported: %d bytes, not %d; every value kept";
// Takes the path, the number of damaged values and their parameter numbers.
char kImportDamagedText[] = "%s not imported: %d damaged values (%s); every value kept";
// Takes the path, the values read and the size of a full file in values.
char kImportPartialText[] = "%s imported: %d of %d values, the others unchanged";

// A damaged setting file is refused whole, with why; a sound one is taken,
// and a short one (an older export) gives the values it has.
TEST_F(DamagedFileTest, ImportRefusesADamagedFileWholeAndSaysWhy) {
  gLangTexts[TEXT_IMPORT_WRONG_SIZE].text = kImportWrongSizeText;
  gLangTexts[TEXT_IMPORT_DAMAGED].text = kImportDamagedText;
  gLangTexts[TEXT_IMPORT_PARTIAL].text = kImportPartialText;
  // Puts the shipped values in the table first, so that "every value kept" can be compared with
  // table_ after each refusal.
  StartUpLoad();
  const std::vector<uint8_t> sound = NandTable_SettingBytes(table_);
  std::vector<uint8_t> damagedEntries = Damaged(sound, Damage::OutOfRange, false);
  const double inf = std::numeric_limits<double>::infinity();
  std::memcpy(damagedEntries.data() + 8 * 2, &inf, 8);
  // Entry 3 gets a perfectly good 123 beside the damaged 1 and 2. If a refused file were taken in
  // part, parameter 3 would show it.
  const double x = 123;
  std::memcpy(damagedEntries.data() + 8 * 3, &x, 8);
  // Parameter 7 has no limits: only its value being a number guards it.
  std::vector<uint8_t> notANumber = sound;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  std::memcpy(notANumber.data() + 8 * 7, &nan, 8);
  std::vector<uint8_t> longer = sound;
  longer.push_back(0);
  // The 8008-byte file is reported as 8001: one byte past the expected size is enough to know that
  // it is too long. The 20 zero bytes hold two whole entries, and only parameter 1 is bad, as 0
  // lies below its 0.001. Eight 'x' bytes read as a finite number near 1e272, so just the five
  // parameters with limits are named.
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    std::string message;
  } cases[] = {
      {"empty", {}, "/local/import not imported: 0 bytes, not 8000; every value kept"},
      {"no whole value", std::vector<uint8_t>(7, 0), "/local/import not imported: 7 bytes, not 8000; every value kept"},
      {"longer", std::vector<uint8_t>(8008, 0), "/local/import not imported: 8001 bytes, not 8000; every value kept"},
      {"short, damaged", std::vector<uint8_t>(20, 0),
       "/local/import not imported: 1 damaged values (1); every value kept"},
      {"8000 x", std::vector<uint8_t>(8000, 'x'),
       "/local/import not imported: 5 damaged values (1, 2, 3, 240, 305); every value kept"},
      {"two damaged entries", damagedEntries,
       "/local/import not imported: 2 damaged values (1, 2); every value kept"},
      {"not a number without limits", notANumber,
       "/local/import not imported: 1 damaged values (7); every value kept"},
      {"8001 bytes", longer, "/local/import not imported: 8001 bytes, not 8000; every value kept"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("/local/import", c.bytes);
    // Moved up for each case, so Messages() returns this import's line alone.
    firstMessage_ = gMsgCount.load();
    // 2 stands for a file that was read and refused for its content, unlike the 1 for a missing
    // file.
    EXPECT_EQ(Param_ImportSettingFile("/local/import"), 2);
    for (int n : {1, 2, 3, 7, 240, 305}) EXPECT_EQ(Param_Get(n), table_.values[static_cast<size_t>(n)]) << n;
    EXPECT_EQ(Messages(), (std::vector<std::string>{c.message}));
  }
  // The counterpart to the refusals: sound bytes with the same 123 in entry 3 are taken, and no
  // message is given.
  std::vector<uint8_t> changed = sound;
  std::memcpy(changed.data() + 8 * 3, &x, 8);
  WriteBytes("/local/import", changed);
  firstMessage_ = gMsgCount.load();
  EXPECT_EQ(Param_ImportSettingFile("/local/import"), 0);
  EXPECT_EQ(Param_Get(3), 123);
  EXPECT_TRUE(Messages().empty());
  // The first 200 values and half of the 201st: parameters 0..199 are set,
  // 200 and above keep theirs.
  std::vector<uint8_t> older(changed.begin(), changed.begin() + 8 * 200 + 4);
  // Differs from the 123 just imported, so the check below shows that the short file was really
  // taken.
  const double y = 77;
  std::memcpy(older.data() + 8 * 3, &y, 8);
  // Neither number is the shipped one, so the checks below would catch an import that reset absent
  // parameters to the factory values as well as one that zeroed them.
  Param_Set(240, 1.0);
  Param_Set(305, 5.0);
  WriteBytes("/local/import", older);
  firstMessage_ = gMsgCount.load();
  EXPECT_EQ(Param_ImportSettingFile("/local/import"), 0);
  EXPECT_EQ(Param_Get(3), 77);
  EXPECT_EQ(Param_Get(240), 1.0);
  EXPECT_EQ(Param_Get(305), 5.0);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"/local/import imported: 200 of 1000 values, the others unchanged"}));
  // TearDown clears only the two texts that SetUp gave; the three pointers set in this test are
  // cleared here.
  gLangTexts[TEXT_IMPORT_WRONG_SIZE].text = gLangTexts[TEXT_IMPORT_DAMAGED].text = nullptr;
  gLangTexts[TEXT_IMPORT_PARTIAL].text = nullptr;
}

}  // namespace
