// Station program composer: tool programs copied byte for byte at each
// station, the stop between tools, and every refusal leaving the previous
// composed file as it was.
#include <gtest/gtest.h>

#include <string>

#include "core/machine/param_table.h"
#include "screens/management/file_manager.h"
#include "screens/production/station_program.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_ui_services.h"
#include "tests/support/sandbox.h"

// The local root of the file manager, which these tests do not link.
const char* FileMgr_LocalRoot() { return "/local"; }

namespace {

// Parameters 950 and 951 choose the programs of tools 1 and 2: 3 in 950 means T103.nc, 12 in 951
// means T212.nc, and 0 leaves the tool out. Station X values start at 955, 965 switches the stop
// on, 966 and 967 are the spindle speeds, and 968 numbers the composed file.
class StationTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    FakeCalls_Reset();
    gFakeMessageBoxes.clear();
    gFakeMessageBoxCancels.clear();
    // Zeroes the whole block first, so tools, stations and the stop are off unless a test sets
    // them.
    for (int n = 950; n <= 968; ++n) Param_Set(n, 0.0);
    Param_Set(952, 50.0);   // safe Z
    Param_Set(953, 12.5);   // Y
    Param_Set(954, 2.0);    // start Z
    Param_Set(966, 8000.0);
    Param_Set(967, 6000.0);
    Param_Set(968, 4.0);    // cam4.nc
  }
  std::string Compose(int expected) {
    char out[STATION_PATH_BUFFER_SIZE] = {};
    EXPECT_EQ(Station_Compose(out), expected);
    return out;
  }
  // Writes from 955 upward and leaves later stations as they were, so a shorter second list does
  // not erase the tail of a longer one.
  static void Stations(std::initializer_list<double> xs) {
    int n = 955;
    for (double x : xs) Param_Set(n++, x);
  }
};

// The approach expected before each copy. Its Z and Y values repeat those of SetUp in
// three-decimal form, so both must change together.
std::string Station(const char* x) {
  return std::string("\r\nG90\r\nG00 Z50.000\r\nG00 X") + x + " Y12.500\r\nG00 Z2.000\r\n\r\n";
}

const std::string kEnd = "\r\nG00 Z50.000\r\nM30\r\n\r\n";
const std::string kStop = "\r\nG90\r\nG53 Z#1306 F#1312\r\n\r\nM00\r\n";

TEST_F(StationTest, EachToolProgramIsCopiedWholeAtEveryStation) {
  // A NUL byte, a 300-character line and no final line end.
  std::string one = "G91 G01 X1\r\n" + std::string(300, 'Y') + "\r\nA";
  // The NUL is appended as a character because a C string literal would end there; the B after it
  // shows that copying continues past it.
  one += '\0';
  one += "B";
  const std::string two = "G91 G00 Z-1\n";
  Param_Set(950, 3.0);
  Param_Set(951, 12.0);
  // The X of 0 ends the list, so the station at 400 is not visited and each tool gets two copies.
  Stations({100.0, 200.0, 0.0, 400.0});
  WriteFile("/local/T103.nc", one);
  WriteFile("/local/T212.nc", two);
  EXPECT_EQ(Compose(0), "/local/cam4.nc");
  EXPECT_EQ(ReadText("/local/cam4.nc"), "\r\n"
                                        "\r\nT1\r\nM03 S8000\r\n" +
                                            Station("100.000") + one + Station("200.000") + one +
                                            "\r\nM05\r\n"
                                            "\r\nT2\r\nM03 S6000\r\n" +
                                            Station("100.000") + two + Station("200.000") + two + "\r\nM05\r\n" +
                                            kEnd);
  EXPECT_TRUE(gFakeMessageBoxes.empty());
}

TEST_F(StationTest, OnlyToolTwoWithTheStopAndNoStations) {
  Param_Set(951, 1.0);
  Param_Set(965, 1.0);
  Stations({250.0});
  WriteFile("/local/T201.nc", "Z\n");
  Compose(0);
  EXPECT_EQ(ReadText("/local/cam4.nc"), "\r\n" + kStop + "\r\nT2\r\nM03 S6000\r\n" + Station("250.000") + "Z\n" +
                                            "\r\nM05\r\n" + kEnd);
  // With 0 as the first station the list is empty and 300 is not reached. Both tools still get
  // their spindle start and stop, with no copy between them.
  Stations({0.0, 300.0});
  Param_Set(950, 1.0);
  Param_Set(965, 0.0);
  WriteFile("/local/T101.nc", "Q\n");
  Compose(0);
  EXPECT_EQ(ReadText("/local/cam4.nc"),
            "\r\n\r\nT1\r\nM03 S8000\r\n\r\nM05\r\n\r\nT2\r\nM03 S6000\r\n\r\nM05\r\n" + kEnd);
}

TEST_F(StationTest, RefusalsShowTheirBoxAndKeepThePreviousFile) {
  WriteFile("/local/cam4.nc", "previous");
  WriteFile("/local/T102.nc", "1\n");
  WriteFile("/local/T203.nc", "2\n");
  struct Case {
    const char* what;
    double tool1, tool2, firstStation;
    int box;
  };
  // The files for tool 1 number 2 and tool 2 number 3 exist, so each later row fails for its named
  // reason alone.
  const Case cases[] = {
      {"no tool", 0, 0, 100, 812},
      {"first station 9999", 2, 3, 9999, 811},
      {"tool 1 missing", 5, 3, 100, 810},
      {"tool 2 missing", 2, 7, 100, 809},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    gFakeMessageBoxes.clear();
    Param_Set(950, c.tool1);
    Param_Set(951, c.tool2);
    Param_Set(955, c.firstStation);
    Compose(1);
    EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{c.box});
    EXPECT_EQ(gFakeMessageBoxCancels, std::vector<int>{0});
    gFakeMessageBoxCancels.clear();
    EXPECT_EQ(ReadText("/local/cam4.nc"), "previous");
  }
}

}  // namespace
