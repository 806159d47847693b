// The management screens as the operator uses them on one controller with a
// USB disk plugged in: a parameter changed under the access levels (the
// handwheel then moves by the new step), an output forced on the I/O port
// screen, the file manager's copy, send and import, the rename of the
// current program, and the editor's save to a full disk.
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/machine/factory_passwords.h"
#include "tests/operator/operator_screen.h"

namespace {

using namespace opscreen;
namespace fs = std::filesystem;

constexpr int kBackspace = 14;
constexpr ScreenRect kModeField{0, 0, 90, 44};  // the status bar's machine-mode field
// Panel keys of the matrix panel.
constexpr int kPanelLocal = 2;
constexpr int kPanelUsb = 10;
constexpr int kPanelSoftPage = 72;

// Screen areas: the status bar's program and access fields, the parameter
// screen's row of parameter 172 once "Go to No." has brought it into view,
// the I/O screen's output lamps.
constexpr ScreenRect kProgramField{184, 0, 336, 44};
constexpr ScreenRect kAccessField{905, 0, 118, 44};
constexpr ScreenRect kParamRow{184, 388, 824, 24};
constexpr ScreenRect kOutputLamps{52, 488, 972, 62};
constexpr ScreenRect kEncoderCount{877, 440, 146, 28};  // the I/O screen's encoder count
constexpr ScreenRect kPathField{125, 520, 170, 28};     // the file manager's folder
constexpr ScreenRect kEditorArea{0, 60, 600, 300};      // the listing, or the editor over it
constexpr ScreenRect kEditorColumn{260, 526, 90, 28};   // the editor's "Col %d"
constexpr ScreenRect kSoftkeyBar{0, 556, 1024, 44};
// The rename input's frame (its left edge), over the renamed row.
constexpr int kRenameFrameX = 186;
constexpr uint16_t kRenameFrameGrey = 0x8410;
// The card's output word with output 3 (the coolant, params.txt 730) on.
constexpr uint32_t kOut03 = 1u << 2;

constexpr const char* kKeep = "G90 G0 X1\nM30\n";
constexpr const char* kFromUsb = "G90 G0 Y1\nM30\n";

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class SettingsDay : public OperatorScenario {
 protected:
  static void SetUpTestSuite() {
    StartSession({.prepare =
                      [](const std::string& root) {
                        std::error_code ec;
                        fs::create_directories(root + "/local", ec);
                        fs::create_directories(S().UsbPath("/NC"), ec);
                        std::ofstream(root + "/local/keep.nc") << kKeep;
                        std::ofstream(S().UsbPath("/NC/from_usb.nc")) << kFromUsb;
                      },
                  .usb = true});
  }
  static std::optional<CardState> Still() { return S().WaitStill(300ms, 30s); }
  static bool TypeKeys(const std::vector<int>& keys) {
    for (const int k : keys)
      if (!S().Key(k)) return false;
    return true;
  }
  // The softkeys' other page, once the bar shows it: the next key is meant
  // for that page, never for the one still shown.
  static bool TurnSoftkeyPage() {
    const std::optional<KitImage> before = S().Screen(kSoftkeyBar);
    return before && S().PanelPress(kPanelSoftPage) && S().WaitScreenChange(kSoftkeyBar, *before, 5s);
  }
  // The file manager on "/local" with the selection on `name` (menu 2 page 0).
  static bool SelectLocal(const std::string& name) {
    return S().Keys({pckey::kEsc, pckey::kEsc}) && KeyToScreen(S(), pckey::kF2, "files") &&
           S().PanelPress(kPanelLocal) && S().WaitScreen(kPathField, "operator_path_local", 10s).empty() &&
           S().SelectListedRow(name);
  }
};

TEST_F(SettingsDay, ParameterAsksForItsLevelThenTheHandwheelMovesByTheNewStep) {
  // The parameter screen, "Go to No." 172 (handwheel step, level 1).
  ASSERT_TRUE(S().Keys({pckey::kEsc, pckey::kEsc}));
  ASSERT_TRUE(KeyToScreen(S(), pckey::kF3, "parameters"));
  ASSERT_TRUE(TypeIntoInput(S(), pckey::kF2, "172"));
  EXPECT_EQ(S().WaitScreen(kAccessField, "operator_access_none", 5s), "");
  // Enter asks for the password of level 1; level 0's is not enough.
  ASSERT_TRUE(TypeIntoInput(S(), pckey::kEnter, Eeprom_FactoryPassword(0)));
  EXPECT_EQ(S().WaitScreen(kAccessField, "operator_access_level0", 5s), "");
  ASSERT_TRUE(TypeIntoInput(S(), pckey::kEnter, Eeprom_FactoryPassword(1)));
  EXPECT_EQ(S().WaitScreen(kAccessField, "operator_access_level1", 5s), "");
  // Now Enter opens the value: 0.1 mm a count, four times the shipped step.
  ASSERT_TRUE(TypeIntoInput(S(), pckey::kEnter, "0.1"));
  EXPECT_EQ(S().WaitScreen(kParamRow, "operator_param_172_changed", 5s), "");
  const std::string setting = ReadText(S().Path("/mnt/nand1-1/setting"));
  ASSERT_EQ(setting.size(), 8000u);
  double stored = 0;
  std::memcpy(&stored, setting.data() + 8 * 172, sizeof stored);
  EXPECT_EQ(stored, 0.1);
  // The handwheel at x1: ten counts go 0.25 mm (0.1 mm per four counts).
  ASSERT_TRUE(S().Keys({pckey::kEsc, pckey::kEsc}));
  ASSERT_TRUE(KeyToScreen(S(), pckey::kF1, "production"));
  const std::optional<CardState> start = Still();
  ASSERT_TRUE(start);
  // The selector on X at x1 switches to the handwheel; the counts follow
  // once the mode field shows it (the selector has been taken).
  ASSERT_TRUE(S().Selector(1, 0));
  ASSERT_EQ(S().WaitScreen(kModeField, "operator_mode_wheel", 10s), "");
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(S().Wheel(1));
  const std::optional<CardState> moved =
      S().WaitCard([&](const CardState& c) { return c.pos[0] == start->pos[0] + 250; }, 10s);
  ASSERT_TRUE(S().Selector(0, 0));  // AXIS OFF: back to the jog
  EXPECT_EQ(S().WaitScreen(kModeField, "operator_mode_jog", 5s), "");
  ASSERT_TRUE(moved) << "X moved " << S().Card()->pos[0] - start->pos[0] << " pulses";
  const std::optional<CardState> end = Still();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->pos[0], start->pos[0] + 250);
}

TEST_F(SettingsDay, OutputForcedOnTheIoScreenLightsItsLamp) {
  // The I/O port screen: the coolant output function is row 28 (OUT03).
  ASSERT_TRUE(S().Keys({pckey::kEsc, pckey::kEsc}));
  ASSERT_TRUE(KeyToScreen(S(), pckey::kF4, "io_ports"));
  // One row a key: each is waited for (the encoder count shown changes), so
  // no key's request replaces one not yet performed.
  for (int i = 0; i < 28; ++i) {
    const std::optional<KitImage> count = S().Screen(kEncoderCount);
    ASSERT_TRUE(count && S().Key(pckey::kDown));
    ASSERT_TRUE(S().WaitScreenChange(kEncoderCount, *count, 5s)) << "row " << i;
  }
  ASSERT_TRUE(S().Key(pckey::kF1));  // force on
  EXPECT_EQ(S().WaitScreen(kOutputLamps, "operator_outputs_out03_on", 5s), "");
  EXPECT_TRUE(S().WaitCard([](const CardState& c) { return c.outputs == kOut03; }, 5s))
      << "outputs " << (S().Card() ? S().Card()->outputs : 0);
  ASSERT_TRUE(S().Key(pckey::kF2));  // force off
  EXPECT_EQ(S().WaitScreen(kOutputLamps, "operator_outputs_off", 5s), "");
  EXPECT_TRUE(S().WaitCard([](const CardState& c) { return c.outputs == 0; }, 5s))
      << "outputs " << (S().Card() ? S().Card()->outputs : 0);
}

TEST_F(SettingsDay, FileManagerCopiesSendsAndImports) {
  // Copy and paste in the same folder: keep-cp.nc.
  ASSERT_TRUE(SelectLocal("keep.nc"));
  ASSERT_TRUE(TurnSoftkeyPage()) << "the softkeys did not turn to page 1\n" << S().OutputTail();
  ASSERT_TRUE(S().Keys({pckey::kF1, pckey::kF2}));
  const std::string copy = S().Path("/local/keep-cp.nc");
  EXPECT_TRUE(Until([&] { return ReadText(copy) == kKeep; })) << "no copy in /local\n" << S().OutputTail();
  // Sent to the USB disk (page 0, "To USB"), with its message.
  ASSERT_TRUE(SelectLocal("keep.nc"));
  ASSERT_TRUE(S().Key(pckey::kF4));
  ASSERT_TRUE(ConfirmBox(S()));
  EXPECT_TRUE(Until([&] { return ReadText(S().UsbPath("/keep.nc")) == kKeep; }))
      << "not sent to the USB disk\n" << S().OutputTail();
  // The disk's NC folder imported into /local (page 1, "Import NC").
  ASSERT_TRUE(TurnSoftkeyPage()) << "the softkeys did not turn to page 1\n" << S().OutputTail();
  ASSERT_TRUE(S().Key(pckey::kF4));
  ASSERT_TRUE(ConfirmBox(S()));
  EXPECT_TRUE(Until([&] { return ReadText(S().Path("/local/from_usb.nc")) == kFromUsb; }))
      << "not imported\n" << S().OutputTail();
  // On the USB disk (its panel key), into its NC folder: the path field
  // shows the folder whole.
  ASSERT_TRUE(S().PanelPress(kPanelUsb));
  ASSERT_EQ(S().WaitScreen(kPathField, "operator_path_usb", 10s), "");
  ASSERT_TRUE(S().SelectListedRow("NC", "/udisk-sda1"));
  ASSERT_TRUE(S().Key(pckey::kEnter));
  EXPECT_EQ(S().WaitScreen(kPathField, "operator_path_usb_nc", 10s), "");
}

TEST_F(SettingsDay, RenamedCurrentProgramStaysTheCurrentProgram) {
  ASSERT_TRUE(S().PutProgram("first.nc", "G90 G0 X2\nM30\n"));
  ASSERT_TRUE(SelectLocal("first.nc"));
  const size_t mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kEnter));  // the current program
  ASSERT_TRUE(S().WaitRing("Program selected: /local/first.nc", 10s, mark)) << S().OutputTail();
  // Renamed in the file manager (page 0, Rename): its input starts with
  // the old name.
  ASSERT_TRUE(SelectLocal("first.nc"));
  ASSERT_TRUE(S().Key(pckey::kF3));
  // The input lies over the row: its frame's left edge at screen y row x 24 + 75.
  const int frameY = S().ListedRow("first.nc") * 24 + 76;
  ASSERT_TRUE(WaitPixel(S(), kRenameFrameX, frameY, kRenameFrameGrey)) << "the rename input did not open";
  std::vector<int> keys(std::string("first.nc").size(), kBackspace);
  for (const int k : pckey::TextKeys("part.nc")) keys.push_back(k);
  ASSERT_TRUE(TypeKeys(keys));
  ASSERT_TRUE(S().Key(pckey::kEnter));
  ASSERT_TRUE(WaitPixel(S(), kRenameFrameX, frameY, kRenameFrameGrey, false));
  EXPECT_TRUE(Until([&] { return fs::exists(S().Path("/local/part.nc")); })) << "not renamed";
  // The status bar names the program under its new name, and cycle start
  // runs it.
  EXPECT_EQ(S().WaitScreen(kProgramField, "operator_program_renamed", 5s), "");
  ASSERT_TRUE(S().Keys({pckey::kEsc, pckey::kEsc}));
  ASSERT_TRUE(KeyToScreen(S(), pckey::kF1, "production"));
  const size_t run = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  EXPECT_TRUE(S().WaitRing("part.nc started", 10s, run)) << S().OutputTail();
  EXPECT_TRUE(S().WaitRing("part.nc run time", 20s, run)) << S().OutputTail();
}

// The editor's save to a full disk keeps what was typed: the box names the
// file and why, the editor stays open with the text, and once there is room
// the next save writes it. The disk is made full by the controller's file
// size limit (a write past it fails as on a full disk, also for root).
TEST_F(SettingsDay, EditorSaveToAFullDiskKeepsTheText) {
  std::string big;  // about 16 KB, more than the limit below
  for (int i = 0; i < 2000; ++i) big += "G1 X" + std::to_string(i % 100) + "\n";
  ASSERT_TRUE(S().PutProgram("big.nc", big));
  ASSERT_TRUE(SelectLocal("big.nc"));
  const std::optional<KitImage> list = S().Screen(kEditorArea);
  ASSERT_TRUE(list);
  ASSERT_TRUE(S().Key(pckey::kF1));  // edit
  ASSERT_TRUE(S().WaitScreenChange(kEditorArea, *list, 10s)) << "the editor did not open";
  ASSERT_TRUE(TypeKeys(pckey::TextKeys("g0x1")));
  // Four characters typed at the line's start: the cursor stands in column
  // 5, counted in characters as the operator typed them.
  EXPECT_EQ(S().WaitScreen(kEditorColumn, "operator_editor_col_5", 5s), "");

  const pid_t controller = S().ControllerPid();
  ASSERT_GT(controller, 0);
  rlimit full{8192, RLIM_INFINITY};
  ASSERT_EQ(::prlimit(controller, RLIMIT_FSIZE, &full, nullptr), 0) << std::strerror(errno);
  const size_t mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kF1));  // save
  const bool boxed = ConfirmBox(S());
  rlimit room{RLIM_INFINITY, RLIM_INFINITY};
  ASSERT_EQ(::prlimit(controller, RLIMIT_FSIZE, &room, nullptr), 0) << std::strerror(errno);
  ASSERT_TRUE(boxed) << "no box for the failed save\n" << S().OutputTail();
  EXPECT_TRUE(S().WaitRing("Program not saved: /local/big.nc (File too large)", 5s, mark)) << S().OutputTail();
  EXPECT_EQ(ReadText(S().Path("/local/big.nc")), big);
  EXPECT_EQ(S().ControllerPid(), controller);

  // Room again: the same key saves the text as typed, and the editor closes.
  ASSERT_TRUE(S().Key(pckey::kF1));
  EXPECT_TRUE(Until([&] { return ReadText(S().Path("/local/big.nc")) == "g0x1" + big; }))
      << ReadText(S().Path("/local/big.nc")).substr(0, 40);
  ASSERT_TRUE(S().Keys({pckey::kEsc, pckey::kEsc}));
}

}  // namespace
