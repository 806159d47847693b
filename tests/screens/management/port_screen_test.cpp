// The I/O port screen on the kit with synthetic port functions: row texts and
// glyphs, lamp layout, cell actions under the access level (table, setting
// file, card push), the port choice list, forcing under the service code,
// the output lamps, the lamp colours and the golden picture. Output writes
// and the card push are recorded; pop-ups are recording fakes.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "core/control/status_poll.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/kit/TEXT.h"
#include "platform/kit/kit_font.h"
#include "platform/paths.h"
#include "screens/management/access_levels.h"
#include "screens/management/port_screen.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_factory_passwords.h"
#include "tests/fakes/fake_jog.h"
#include "tests/fakes/fake_param_push.h"
#include "tests/fakes/fake_ui_services.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/kit_session.h"

// The polled words the lamps show (the status poll is not linked).
std::atomic<uint32_t> gHandwheelSelect{0xFFFF};
std::atomic<int> gHandwheelPulses{0};

namespace {

constexpr const char* kPasswords[3] = {"135791", "246802", "975310"};

struct Spec {
  int k, group, level, axis, min, max, port, enabled, polarity;
  const char* name;
};
// Rows: 0 input "Door" (port 3), 1 input "Limit" (no input), 2 output
// "Spindle" (port 4), 3 output "Coolant" (port 2); an output of axis 5 is
// not listed with three axes.
const Spec kPorts[] = {
    {500, 16, 0, 0, 0, 3, 3, 1, 0, "Door"},      {503, 16, 1, 0, 0, 40, 0, 1, 1, "Limit"},
    {506, 17, 0, 0, 0, 3, 4, 1, 0, "Spindle"},   {509, 17, 0, 0, 0, 20, 2, 0, 1, "Coolant"},
    {512, 17, 0, 5, 0, 20, 5, 1, 0, "B brake"},
};

std::deque<std::string> gStrings;
char* Keep(const std::string& s) {
  gStrings.push_back(s);
  return gStrings.back().data();
}

std::string Glyph(unsigned code) { return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)}; }

class PortScreenTest : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    FakeCalls_Reset();
    gFakeChoices.clear();
    gFakeTitledTexts.clear();
    gFakeMessageBoxes.clear();
    gFakeApplyParamsCalls = 0;
    gFakeMachineBusy = 0;
    gFakeControlLoopStopped = 0;
    gStrings.clear();
    for (int n = 0; n < 1000; ++n) gLangTexts[static_cast<size_t>(n)].text = Keep("T" + std::to_string(n));
    for (auto& r : gParamTable) {
      r.value = 0.0;
      r.group = r.level = r.axis = 0;
      r.min = r.max = 0;
      r.name = nullptr;
    }
    for (const Spec& s : kPorts) {
      ParamRecord& r = gParamTable[static_cast<size_t>(s.k)];
      r.group = s.group;
      r.level = s.level;
      r.axis = s.axis;
      r.min = s.min;
      r.max = s.max;
      r.name = Keep(s.name);
      r.value = s.port;
      gParamTable[static_cast<size_t>(s.k + 1)].value = s.enabled;
      gParamTable[static_cast<size_t>(s.k + 2)].value = s.polarity;
    }
    Param_Set(PARAM_SERVICE_CODE, FAKE_SERVICE_CODE);
    for (int l = 0; l < 3; ++l) std::strcpy(gAccessPasswords[l], kPasswords[l]);
    gAccessLevel = 2;
    gAxisCount = 3;
    gInputCount = 20;
    gOutputCount = 21;
    gInputWord = 0;
    gOutputWord = 0;
    gHandwheelSelect = 0xFFFF;
    gHandwheelPulses = 0;
    gDriverEncoderCount = 0;
    PortScr_ResetState();
    PortScr_Create();
    PortScr_BuildRows();
  }

  void TearDown() override {
    gAccessLevel = -1;
    KitSession::TearDown();
  }

  // One main-loop pass on screen 3: the update, then the lamps.
  static void Pass() {
    PortScr_Update();
    PortScr_PollLamps();
  }
  static void Request(int s) {
    PortScr_SetSubState(s);
    Pass();
  }
  static void Enter() {
    Request(PORTS_SUB_ENTER);
    Pass();
  }
  static KitWinInfo List() { return KitTest_Window(PortScr_List()); }
  static std::string Cell(int row, int col) { return List().rows.at(static_cast<size_t>(row)).at(static_cast<size_t>(col)); }
  static GUI_COLOR CellColour(int row, int col, const char* what) {
    const KitWinInfo info = List();
    const auto it = info.colors.find("cell " + std::to_string(row) + " " + std::to_string(col) + " " + what);
    return it == info.colors.end() ? GUI_INVALID_COLOR : it->second;
  }
  static GUI_COLOR LampBk(WM_HWIN h) { return KitTest_Window(h).colors["bk"]; }
  static void SelectRow(int v) {
    gDriverEncoderCount = v;
    Pass();
  }
  // Cursor on row r, cell c (as the arrows put it).
  static void CursorTo(int r, int c) {
    SelectRow(r);
    for (int i = 0; i < 2; ++i) Request(PORTS_SUB_LEFT);
    for (int i = 0; i < c; ++i) Request(PORTS_SUB_RIGHT);
  }
  std::vector<double> Setting() const {
    std::vector<uint8_t> b = ReadBytes(SETTING_FILE_PATH);
    std::vector<double> v(b.size() / 8);
    if (!b.empty()) std::memcpy(v.data(), b.data(), v.size() * 8);
    return v;
  }
  static std::vector<std::vector<double>> OutputWrites() {
    std::vector<std::vector<double>> out;
    for (const auto& c : gFakeCalls)
      if (c.name == "Io_WriteOutputs") out.push_back(c.args);
    return out;
  }
};

TEST_F(PortScreenTest, RowsCarryGlyphsAndPortTexts) {
  ASSERT_EQ(PortScr_RowCount(), 4);
  EXPECT_EQ(gParamTable[512].group, 0);
  EXPECT_EQ(PortScr_SelectionRange(), 4 + 21);
  const KitWinInfo list = List();
  ASSERT_EQ(list.rows.size(), 4u);
  EXPECT_EQ(list.rows[0], (std::vector<std::string>{Glyph(0xD1BD), "Door", Glyph(0xB0A1), "T13503", Glyph(0xBAC7)}));
  EXPECT_EQ(list.rows[1], (std::vector<std::string>{Glyph(0xD1BD), "Limit", Glyph(0xB0A1), "T136", Glyph(0xBAD9)}));
  EXPECT_EQ(list.rows[2], (std::vector<std::string>{Glyph(0xC5B6), "Spindle", Glyph(0xB0A1), "T13405", Glyph(0xBAD9)}));
  EXPECT_EQ(list.rows[3], (std::vector<std::string>{Glyph(0xC5B6), "Coolant", Glyph(0xB0A2), "T13403", Glyph(0xBAC7)}));
}

// A name over 79 bytes is cut before a double-byte character it would split.
TEST_F(PortScreenTest, LongNamesAreCutOnWholeCharacters) {
  std::string name = "a";
  for (int i = 0; i < 45; ++i) name += "\xB0\xA1";
  gParamTable[509].name = Keep(name);
  PortScr_ResetState();
  PortScr_BuildRows();
  const std::string cut = PortScr_Row(3)->name;
  EXPECT_EQ(cut.size(), 79u);
  EXPECT_EQ(cut, name.substr(0, 79));
  gParamTable[509].name = Keep("ab" + name.substr(1));
  PortScr_ResetState();
  PortScr_BuildRows();
  EXPECT_EQ(std::string(PortScr_Row(3)->name), ("ab" + name.substr(1)).substr(0, 78));
}

TEST_F(PortScreenTest, InputLampsFillLinesOfThirteen) {
  for (int inputs : {20, 24}) {
    gInputCount = inputs;
    PortScr_Create();
    ASSERT_EQ(static_cast<int>(PortScr_InputLamps().size()), inputs);
    int first = 0, second = 0;
    for (WM_HWIN h : PortScr_InputLamps()) {
      const GUI_RECT r = KitTest_Window(h).rect;
      (r.y0 == 375 ? first : second) += 1;
      if (r.y0 != 375) {
        EXPECT_EQ(r.y0, 408);
      }
    }
    EXPECT_EQ(first, 13);
    EXPECT_EQ(second, inputs - 13);
    EXPECT_EQ(KitTest_Window(PortScr_InputLamps()[13]).rect.x0, 52);
    EXPECT_EQ(KitTest_Window(PortScr_OutputLamps()[20]).rect.y0, 521);
  }
}

TEST_F(PortScreenTest, EnableAndPolarityReachTableFileAndCard) {
  Enter();
  WriteBytes(SETTING_FILE_PATH, std::vector<uint8_t>(8000, 0));
  CursorTo(3, 0);
  Request(PORTS_SUB_ACTION);
  EXPECT_EQ(Param_Get(510), 1.0);
  EXPECT_EQ(Setting().at(510), 1.0);
  EXPECT_EQ(Setting().size(), 1000u);
  EXPECT_EQ(Setting().at(506), 4.0);  // the whole file, every triple
  EXPECT_EQ(Cell(3, 2), Glyph(0xB0A1));
  EXPECT_EQ(gFakeApplyParamsCalls.load(), 1);

  CursorTo(3, 2);
  Request(PORTS_SUB_ACTION);
  EXPECT_EQ(Param_Get(511), 0.0);
  EXPECT_EQ(Setting().at(511), 0.0);
  EXPECT_EQ(Cell(3, 4), Glyph(0xBAD9));
  Request(PORTS_SUB_TOGGLE_POLARITY);  // softkey 3 of menu 8
  EXPECT_EQ(Param_Get(511), 1.0);
  EXPECT_EQ(gFakeApplyParamsCalls.load(), 3);

  // Too low a level: the login prompt of the function's level, no change.
  gAccessLevel = 0;
  CursorTo(1, 0);
  Request(PORTS_SUB_ACTION);
  Request(PORTS_SUB_TOGGLE_POLARITY);
  ASSERT_EQ(gFakeTitledTexts.size(), 2u);
  EXPECT_EQ(gFakeTitledTexts[0].prompt, 924);
  EXPECT_EQ(gFakeTitledTexts[0].masked, 1);
  EXPECT_EQ(Param_Get(504), 1.0);
  EXPECT_EQ(Param_Get(505), 1.0);
  gFakeTitledTexts[0].cb(1, kPasswords[1]);
  EXPECT_EQ(gAccessLevel.load(), 1);

  // A write that fails leaves the old file as it was.
  const std::vector<double> before = Setting();
  CursorTo(0, 0);
  {
    FileSizeLimit full(16);  // a full disk: the write fails even for root
    ASSERT_TRUE(full.Set());
    Request(PORTS_SUB_ACTION);
  }
  EXPECT_EQ(Param_Get(501), 0.0);
  EXPECT_EQ(Setting(), before);
}

TEST_F(PortScreenTest, PortChoiceListsAndPlacement) {
  Enter();
  CursorTo(0, 1);  // input, 0..3
  Request(PORTS_SUB_ACTION);
  ASSERT_EQ(gFakeChoices.size(), 1u);
  EXPECT_EQ(gFakeChoices[0].items, (std::vector<std::string>{"T136", "T13501", "T13502", "T13503"}));
  EXPECT_EQ(gFakeChoices[0].x, 652);
  EXPECT_EQ(gFakeChoices[0].width, 206);
  EXPECT_EQ(gFakeChoices[0].y, 79 + 24);  // below row 0
  gFakeChoices[0].cb(1, 2);
  EXPECT_EQ(Param_Get(500), 2.0);
  EXPECT_EQ(Cell(0, 3), "T13502");
  EXPECT_EQ(gFakeApplyParamsCalls.load(), 1);

  CursorTo(2, 1);  // output, 0..3
  Request(PORTS_SUB_ACTION);
  EXPECT_EQ(gFakeChoices.back().items.front(), "T13401");
  CursorTo(1, 1);  // 0..40: capped at 30
  Request(PORTS_SUB_ACTION);
  EXPECT_EQ(gFakeChoices.back().items.size(), 30u);

  // A low row: a short list opens above it; a long one, fitting neither
  // way, at 79. Twelve more inputs like "Door" make 16 rows, the last
  // one's parameters from 548.
  const ParamRecord& door = gParamTable[500];
  for (size_t k = 515; k < 551; k += 3) {
    ParamRecord& r = gParamTable[k];
    r.group = door.group;
    r.level = door.level;
    r.min = door.min;
    r.max = door.max;
    r.name = door.name;
    for (size_t j = 0; j < 3; ++j) gParamTable[k + j].value = gParamTable[500 + j].value.load();
  }
  PortScr_ResetState();
  PortScr_Create();
  PortScr_BuildRows();
  Enter();
  CursorTo(15, 1);
  ASSERT_EQ(PortScr_Cursor(), 15 * 3 + 1);
  const int y0 = (15 - static_cast<int>(List().values["first"])) * 24 + 79;
  ASSERT_GT(y0, 200);
  gParamTable[548].max = 4;
  Request(PORTS_SUB_ACTION);
  EXPECT_EQ(gFakeChoices.back().y, static_cast<int>(y0 - 5 * 22.0 * 600 / 272));
  gParamTable[548].max = 30;
  Request(PORTS_SUB_ACTION);
  EXPECT_EQ(gFakeChoices.back().y, 79);
}

TEST_F(PortScreenTest, ForcingNeedsTheServiceCodeAndAnOutputPort) {
  Enter();
  CursorTo(2, 0);
  Param_Set(PARAM_SERVICE_CODE, 1);
  Request(PORTS_SUB_FORCE_ON);
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{141});
  EXPECT_TRUE(OutputWrites().empty());

  Param_Set(PARAM_SERVICE_CODE, FAKE_SERVICE_CODE);
  Request(PORTS_SUB_FORCE_ON);
  Request(PORTS_SUB_FORCE_OFF);
  EXPECT_EQ(OutputWrites(), (std::vector<std::vector<double>>{{16, 16, 0}, {16, 0, 0}}));

  for (int port : {21, 40}) {  // not an output: nothing
    Param_Set(506, port);
    Enter();
    CursorTo(2, 0);
    Request(PORTS_SUB_FORCE_ON);
  }
  CursorTo(0, 0);  // an input function: nothing
  Request(PORTS_SUB_FORCE_ON);
  EXPECT_EQ(OutputWrites().size(), 2u);
}

TEST_F(PortScreenTest, OutputLampsAreSelectedPastTheRows) {
  Enter();
  SelectRow(4);
  EXPECT_EQ(PortScr_SelectedRow(), 4);
  EXPECT_EQ(List().values["sel"], -1);
  EXPECT_EQ(LampBk(PortScr_OutputLamps()[0]), 0xFF0000u);
  SelectRow(99);  // clamped to the last lamp
  EXPECT_EQ(gDriverEncoderCount.load(), 24);
  EXPECT_EQ(LampBk(PortScr_OutputLamps()[20]), 0xFF0000u);
  EXPECT_EQ(LampBk(PortScr_OutputLamps()[0]), 0x191919u);

  SelectRow(4);
  gFakeMachineBusy = 1;
  Request(PORTS_SUB_ACTION);
  EXPECT_TRUE(OutputWrites().empty());  // pending while busy
  EXPECT_EQ(PortScr_SubState(), PORTS_SUB_ACTION);
  gFakeMachineBusy = 0;
  Pass();
  EXPECT_EQ(OutputWrites(), (std::vector<std::vector<double>>{{1, 1, 0}}));
  gOutputWord = 1;
  Request(PORTS_SUB_ACTION);
  EXPECT_EQ(OutputWrites().back(), (std::vector<double>{1, 0, 0}));

  Param_Set(PARAM_SERVICE_CODE, 1);  // the forcing rule holds for lamps too
  Request(PORTS_SUB_ACTION);
  EXPECT_EQ(OutputWrites().size(), 2u);
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{141});
}

TEST_F(PortScreenTest, LampsAndActiveFunctions) {
  Enter();
  struct Case {
    uint32_t in, out;
    bool door, limit, spindle, coolant;
  } cases[] = {
      {0xAAAAAAAA, 0, true, false, true, false},  // drawn although it was the old sentinel
      {0x4, 0x10, false, false, false, false},    // door reads 1 (polarity 0); spindle on (polarity 0)
      {0x0, 0x0, true, false, true, false},
  };
  for (const Case& c : cases) {
    gInputWord = c.in;
    gOutputWord = c.out;
    PortScr_PollLamps();
    const bool want[] = {c.door, c.limit, c.spindle, c.coolant};
    for (int r = 0; r < 4; ++r)
      EXPECT_EQ(CellColour(r, 0, "text.unsel"), want[r] ? 0x0000FFu : 0x008000u) << std::hex << c.in << " " << r;
    for (int i = 0; i < 20; ++i)
      EXPECT_EQ(LampBk(PortScr_InputLamps()[static_cast<size_t>(i)]), ((c.in >> i) & 1u) ? 0x191919u : 0x0000FFu) << i;
    EXPECT_EQ(LampBk(PortScr_OutputLamps()[4]), (c.out & 0x10u) ? 0x0000FFu : 0x191919u);
  }
  gHandwheelSelect = 0xFFFE;
  gHandwheelPulses = -12;
  gDriverEncoderCount = 3;
  PortScr_PollLamps();
  EXPECT_EQ(LampBk(PortScr_AuxLamps()[0]), 0x0000FFu);
  EXPECT_EQ(LampBk(PortScr_AuxLamps()[1]), 0x191919u);
  EXPECT_EQ(KitTest_Window(PortScr_PulsesText()).text, "-12");
  EXPECT_EQ(KitTest_Window(PortScr_EncoderText()).text, "3");
}

// The cursor cell is white on blue; a move waits for one control tick at
// most, also when the control loop stands.
TEST_F(PortScreenTest, CursorMovesStayOnThePortRows) {
  Enter();
  EXPECT_EQ(CellColour(0, 2, "bk.selfocus"), 0xFF0000u);
  Request(PORTS_SUB_RIGHT);
  EXPECT_EQ(PortScr_Cursor(), 1);
  EXPECT_EQ(CellColour(0, 2, "bk.selfocus"), 0xD0D0D0u);
  EXPECT_EQ(CellColour(0, 3, "bk.selfocus"), 0xFF0000u);
  gFakeControlLoopStopped = 1;
  Request(PORTS_SUB_DOWN);
  EXPECT_EQ(PortScr_Cursor(), 4);
  EXPECT_EQ(gDriverEncoderCount.load(), 1);
  EXPECT_EQ(FakeCalls_Count("Jog_WaitControlTickBounded"), 2);
  EXPECT_EQ(FakeCalls_Count("Jog_WaitControlTick"), 1);  // the fake's own tick, only while the loop ran
  Pass();
  EXPECT_EQ(PortScr_SelectedRow(), 1);
  for (int s : {PORTS_SUB_DOWN, PORTS_SUB_DOWN, PORTS_SUB_DOWN, PORTS_SUB_RIGHT, PORTS_SUB_RIGHT}) {
    Request(s);
    Pass();
  }
  EXPECT_EQ(PortScr_Cursor(), 3 * 3 + 2);  // down stops on the last row, right on the last cell
}

TEST_F(PortScreenTest, GoldenPortScreen) {
  Enter();
  gInputWord = 0x000F0F0F;
  gOutputWord = 0x00000015;
  gHandwheelSelect = 0xFFFB;
  gHandwheelPulses = 250;
  PortScr_PollLamps();
  WM_ShowWindow(PortScr_Window());
  while (GUI_Exec() != 0) {
  }
  const std::string fonts = KitTest_FontFingerprint({&FontGb24, &FontGb18});
  const std::string r = KitTest_ComparePng(KitTest_Capture(0, 46, 1024, 509), "port_screen", fonts);
  if (r.rfind("skip:", 0) == 0) GTEST_SKIP() << r;
  EXPECT_EQ(r, "");
}

}  // namespace
