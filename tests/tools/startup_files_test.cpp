// Start-up files as the batch runner meets them: a missing or damaged message
// file ("msg1") is named in a start-up message, and the alarms it no longer
// describes still stop a run with their numbers; a folder in a start-up
// file's place is named with what it is. Each case runs the built
// `parse_batch` on a copy of data/nand with one file changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/support/run_bounded.h"
#include "tests/support/sandbox.h"
#include "tools/run_report.h"

namespace fs = std::filesystem;

namespace {

constexpr std::chrono::milliseconds kWaitLimit{120000};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

struct Launch {
  int exit = -1;
  std::string report;
  std::string log;
};

class StartUpFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = Test_MakeTempDir();
    data_ = fs::path(dir_) / "data";
    fs::copy(CNC_SOURCE_DIR "/data/nand", data_, fs::copy_options::recursive);
  }
  void TearDown() override { Test_RemoveTree(dir_); }

  // parse_batch on the changed data folder, the program given as a host file.
  Launch Run(const std::string& program) {
    const fs::path sandbox = fs::path(dir_) / "sandbox", out = fs::path(dir_) / "out.txt";
    WriteText(fs::path(dir_) / "prog.nc", program);
    std::vector<std::string> argv = {CNC_PARSE_BATCH, "--sandbox", sandbox.string(), "--data", data_.string(),
                                     (fs::path(dir_) / "prog.nc").string()};
    const BoundedRun run = Test_RunBounded(argv, out.string(), out.string(), "", kWaitLimit);
    EXPECT_TRUE(run.ended) << "parse_batch did not end";
    Launch r;
    r.exit = run.exit;
    r.report = ReadAll(out);
    r.log = ReadAll(sandbox / "run.log");
    return r;
  }

  std::string dir_;
  fs::path data_;
};

// A number of 10,000 digits is no finite value: alarm 15 must stop the run
// whatever the message file holds.
std::string HugeNumberProgram() { return "G91 G21\nG1 X" + std::string(10000, '9') + " F3000\nM30\n"; }

// How many times text stands in s.
size_t Count(const std::string& s, const std::string& text) {
  size_t n = 0;
  for (size_t at = s.find(text); at != std::string::npos; at = s.find(text, at + 1)) ++n;
  return n;
}

// A damaged language file is named once among the start-up messages, in its
// own line: no alarm line with a program line of it ("Alarm 21:L1[...]")
// comes before it, and no byte of it reaches the log raw.
void ExpectNamedOnceWithoutItsBytes(const std::string& log, const std::string& name) {
  EXPECT_EQ(Count(log, "] " + name + " damaged"), 1u) << log;  // "[System] eng damaged ..."
  EXPECT_EQ(log.find(":L1["), std::string::npos) << log;
  EXPECT_EQ(log.find("Alarm 21"), std::string::npos) << log;
  for (const char c : log) {
    const auto u = static_cast<unsigned char>(c);
    ASSERT_TRUE(c == '\n' || (u >= 0x20 && u < 0x7F)) << "a raw byte " << static_cast<int>(u) << " in the log";
  }
}

std::string RandomBytes(size_t n) {
  std::mt19937 rng(49);
  std::string s(n, '\0');
  for (char& c : s) c = static_cast<char>(rng());
  return s;
}

TEST_F(StartUpFilesTest, AlarmsStopWithTheirNumbersWithoutTheMessageFile) {
  const struct {
    const char* name;
    bool remove;
    std::string content;
    const char* says;
  } cases[] = {
      {"missing", true, "", "msg1 missing: no texts; every alarm shows its number and stops the machine"},
      {"1 MB random", false, RandomBytes(1 << 20), "msg1 damaged at byte "},
      {"no alarm rows", false, "$$\n#989 \"OK\"\n$$\n", "msg1 damaged: 65 of 65 alarms show only their number"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.remove)
      fs::remove(data_ / "msg1");
    else
      WriteText(data_ / "msg1", c.content);
    fs::remove_all(fs::path(dir_) / "sandbox");
    const Launch r = Run(HugeNumberProgram());
    EXPECT_EQ(r.exit, RUN_EXIT_ALARM) << r.report;
    EXPECT_NE(r.report.find("Alarm 15"), std::string::npos) << r.report;
    EXPECT_EQ(r.report.find("run ended"), std::string::npos) << r.report;
    EXPECT_NE(r.log.find(c.says), std::string::npos) << r.log;
    if (!c.remove) ExpectNamedOnceWithoutItsBytes(r.log, "msg1");
  }
}

// The shipped files give no start-up message, and the alarm its text.
TEST_F(StartUpFilesTest, SoundFilesGiveTheAlarmItsText) {
  const Launch r = Run(HugeNumberProgram());
  EXPECT_EQ(r.exit, RUN_EXIT_ALARM) << r.report;
  EXPECT_NE(r.report.find("\nalarm 15: Value is not a finite number"), std::string::npos) << r.report;
  for (const char* says : {"msg1 missing", "msg1 damaged", "eng missing", "eng damaged"})
    EXPECT_EQ(r.log.find(says), std::string::npos) << r.log;
}

TEST_F(StartUpFilesTest, AMissingOrDamagedInterfaceFileIsNamed) {
  // Text after the section is no language text: the rest is not read.
  for (const std::string& damaged : {std::string("&&\n#0 -s1 \"Start speed\"\n&&\nG1 X1\n"), RandomBytes(1 << 20)}) {
    WriteText(data_ / "eng", damaged);
    fs::remove_all(fs::path(dir_) / "sandbox");
    const Launch r = Run("M30\n");
    EXPECT_NE(r.log.find("eng damaged at byte "), std::string::npos) << r.log;
    ExpectNamedOnceWithoutItsBytes(r.log, "eng");
  }
  fs::remove(data_ / "eng");
  fs::remove_all(fs::path(dir_) / "sandbox");
  const Launch r = Run("M30\n");
  EXPECT_NE(r.log.find("eng missing: parameters have no names or limits"), std::string::npos) << r.log;
}

// A setting or language file that is a folder is refused unread before any
// language text is loaded: its line still says what was refused and why.
TEST_F(StartUpFilesTest, AFolderInPlaceOfASettingOrLanguageFileIsNamedWithWhy) {
  fs::remove(data_ / "eng");
  WriteText(data_ / "eng" / "inside", "x");
  const fs::path sandbox = fs::path(dir_) / "sandbox";
  fs::create_directories(sandbox / "mnt/nand1-1/setting/inside");
  const Launch r = Run("M30\n");
  for (const char* file : {"setting", "eng"}) {
    const std::string line = std::string("] Link or special file refused: /mnt/nand1-1/") + file + " (a folder)\n";
    EXPECT_NE(r.report.find(line), std::string::npos) << file << "\n" << r.report;
  }
}

// The EEPROM device as a folder (power-fail saves off) and a damaged
// breakpoint file are named at start-up; the run itself goes on.
TEST_F(StartUpFilesTest, AnEepromThatCannotBeOpenedAndADamagedBreakpointAreNamed) {
  const fs::path sandbox = fs::path(dir_) / "sandbox";
  fs::create_directories(sandbox / "sys/devices/platform/mxs-i2c.0/i2c-0/0-0050/eeprom");
  WriteText(sandbox / "mnt/nand1-1/.break2", RandomBytes(100));
  const Launch r = Run("M30\n");
  EXPECT_NE(r.log.find("EEPROM cannot be opened: no power-fail save"), std::string::npos) << r.log;
  EXPECT_NE(r.log.find(".break2 damaged ("), std::string::npos) << r.log;
  EXPECT_EQ(r.exit, RUN_EXIT_END) << r.report;
}

}  // namespace
