// The parameter defaults table: parsing rules, the files made from it, the
// shipped table of the simulated mill loading as a 3-axis machine, and the
// installation of a data folder into the NAND.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/sandbox.h"
#include "tools/nand_install.h"
#include "tools/nand_table.h"

namespace {

double At(const std::vector<uint8_t>& bytes, size_t n) {
  double v;
  std::memcpy(&v, bytes.data() + 8 * n, 8);
  return v;
}

TEST(NandTable, ParsesNumbersValuesAndComments) {
  NandTable t;
  std::string error;
  ASSERT_TRUE(NandTable_Parse("# heading\n\n1 800 # X\n247\t0.001\r\n305 -150\n999 1e3", t, error)) << error;
  EXPECT_EQ(t.values[1], 800);
  EXPECT_EQ(t.values[247], 0.001);
  EXPECT_EQ(t.values[305], -150);
  EXPECT_EQ(t.values[999], 1000);
  EXPECT_TRUE(t.listed[1]);
  EXPECT_FALSE(t.listed[2]);
}

TEST(NandTable, RejectsBadLinesWithTheirNumber) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"1 800\n1000 5\n", "line 2: parameter number must be 0..999"},
      {"-1 5\n", "line 1: parameter number must be 0..999"},
      {"1 abc\n", "line 1: value must be a finite number"},
      {"1\n", "line 1: value must be a finite number"},
      {"1 inf\n", "line 1: value must be a finite number"},
      {"1 2 3\n", "line 1: extra text after the value"},
      {"1 2\n\n1 3\n", "line 3: parameter 1 listed twice"},
  };
  for (const auto& c : cases) {
    NandTable t;
    std::string error;
    EXPECT_FALSE(NandTable_Parse(c.text, t, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

class NandFilesTest : public SandboxTest {};

TEST_F(NandFilesTest, WritesSettingFactoryCopyAndCoordinates) {
  NandTable t;
  std::string error;
  ASSERT_TRUE(NandTable_Parse("0 120\n305 -150\n344 2.5\n999 9\n", t, error));
  ASSERT_TRUE(NandTable_WriteFiles(t, "/mnt/nand1-1"));
  std::vector<uint8_t> setting = ReadBytes("/mnt/nand1-1/setting");
  ASSERT_EQ(setting.size(), 8000u);
  EXPECT_EQ(At(setting, 0), 120);
  EXPECT_EQ(At(setting, 305), -150);
  EXPECT_EQ(At(setting, 999), 9);
  EXPECT_EQ(ReadBytes("/mnt/nand1-1/.setting"), setting);
  std::vector<uint8_t> coord = ReadBytes("/mnt/nand1-1/coordinate");
  ASSERT_EQ(coord.size(), 360u);
  EXPECT_EQ(At(coord, 5), -150);
  EXPECT_EQ(At(coord, 44), 2.5);
}

// Installation files are refreshed at every install, the operator's never
// overwritten (the breakpoint files by their ".break" prefix), and the
// table itself is no NAND file. The table's files that are missing beside
// the operator's "setting" (an install killed between its writes) are made
// from it: without "coordinate" the machine would start with no work offsets.
TEST_F(NandFilesTest, InstallRefreshesInstallationFilesAndKeepsTheOperators) {
  const std::string data = Host("/data");
  for (const char* name : {"params.txt", "eng", "setting", ".break2", "network.conf", "sub/slib_x.nc"}) {
    const std::string path = data + "/" + name;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << (std::string(name) == "params.txt" ? "0 120\n305 -150\n" : "shipped");
  }
  for (const char* name : {"eng", "setting", ".break2", "network.conf"}) WriteFile(std::string("/mnt/nand1-1/") + name, "mine");
  std::vector<std::string> problems;
  ASSERT_TRUE(Nand_Install(data, Host("/mnt/nand1-1"), &problems));
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(ReadText("/mnt/nand1-1/eng"), "shipped");
  EXPECT_EQ(ReadText("/mnt/nand1-1/sub/slib_x.nc"), "shipped");
  for (const char* name : {"setting", ".break2", "network.conf"})
    EXPECT_EQ(ReadText(std::string("/mnt/nand1-1/") + name), "mine") << name;
  EXPECT_FALSE(Exists("/mnt/nand1-1/params.txt"));
  const std::vector<uint8_t> coord = ReadBytes("/mnt/nand1-1/coordinate");
  ASSERT_EQ(coord.size(), 360u);
  EXPECT_EQ(At(coord, 5), -150);
  const std::vector<uint8_t> factory = ReadBytes("/mnt/nand1-1/.setting");
  ASSERT_EQ(factory.size(), 8000u);
  EXPECT_EQ(At(factory, 0), 120);
}

// A data folder of exactly the most entries is one; one more is none, and
// nothing of it is copied.
TEST_F(NandFilesTest, DataFolderBeyondItsLimitsIsRefusedWhole) {
  const std::string data = Host("/data");
  std::filesystem::create_directories(data);
  std::ofstream(data + "/params.txt") << "0 120\n";
  for (size_t i = 1; i < NAND_DATA_MAX_ENTRIES; ++i) std::ofstream(data + "/f" + std::to_string(i));
  EXPECT_EQ(Nand_CheckDataFolder(data), "");
  std::ofstream(data + "/one_more");
  EXPECT_NE(Nand_CheckDataFolder(data).find("more than 10000 entries"), std::string::npos);
  std::vector<std::string> problems;
  EXPECT_FALSE(Nand_Install(data, Host("/mnt/nand1-1"), &problems));
  EXPECT_FALSE(Exists("/mnt/nand1-1/f1"));
}

TEST(NandTable, ShippedTableDescribesTheSimulatedMill) {
  std::ifstream in(std::string(CNC_SOURCE_DIR) + "/data/nand/params.txt");
  ASSERT_TRUE(in);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  NandTable t;
  std::string error;
  ASSERT_TRUE(NandTable_Parse(text, t, error)) << error;
  // Equal pulses per unit on X, Y and Z: arcs in every plane are card arcs.
  // (The corpus program arcs_unequal_pulses runs with distinct ones, which
  // catch swapped axes downstream.)
  EXPECT_GT(t.values[1], 0);
  EXPECT_EQ(t.values[1], t.values[2]);
  EXPECT_EQ(t.values[2], t.values[3]);
  EXPECT_EQ(t.values[240], 0);  // English language files
  EXPECT_GT(t.values[247], 0);  // interpolation period
  EXPECT_GE(t.values[246], 1);  // look-ahead window
  EXPECT_GT(t.values[250], 0);  // path tolerance
  EXPECT_GE(t.values[280], 1);  // set, not the default
  EXPECT_GE(t.values[281], 1);
  for (int a = 0; a < 5; ++a) EXPECT_GT(t.values[static_cast<size_t>(35 + a)], 0) << "start speed " << a;
  EXPECT_GT(t.values[74], 0);  // chords need a positive tolerance
}

}  // namespace
