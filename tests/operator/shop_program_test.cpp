// An ordinary shop program on the shipped mill, by keys: a tool change (T
// and M6 on lines of their own), drilling cycles, a program stop M0 that
// holds the run until cycle start, and peck drilling after it; the spindle
// keys of the production screen. What the library programs of data/nand
// do on the real controller.
#include "tests/operator/operator_screen.h"

namespace {

using namespace opscreen;

// The shipped G54 zero (params.txt 305-307) in pulses.
constexpr int32_t kG54X = -150 * kPulsesPerMm, kG54Y = -100 * kPulsesPerMm, kG54Z = -60 * kPulsesPerMm;

// Work positions in mm to card pulses.
constexpr std::array<int32_t, 5> At(int x, int y, int z) {
  return {kG54X + x * kPulsesPerMm, kG54Y + y * kPulsesPerMm, kG54Z + z * kPulsesPerMm, 0, 0};
}

// The shipped current tool is T1 (params.txt 800). Two holes by G81 under
// G99 (back to R = 1 after each), the stop, a plunge at the stop's place
// (run only when cycle start goes on right after the M0), then one G83
// hole, 3 mm deep in pecks of 1.5 mm, and back to Z5.
constexpr const char* kShopProgram =
    "G90 G54 G0 X0 Y0 Z5\n"
    "T2\n"
    "M6\n"
    "S1000 M3\n"
    "G99 G81 X10 Y0 Z-2 R1 F600\n"
    "X20\n"
    "G80\n"
    "M0\n"
    "G1 Z-1 F150\n"
    "G0 Z1\n"
    "G83 X40 Y0 Z-3 R1 Q1.5\n"
    "G80\n"
    "G0 Z5\n"
    "M5\n"
    "M30\n";

// The message box over the position rows: both corners of the crop are lit
// only while it shows.
constexpr ScreenRect kBox{304, 180, 415, 60};  // as wide as the box asking for T2
bool BoxShown(const KitImage& img) {
  return img.px[static_cast<size_t>(2 * img.w + 2)] != 0 && img.px[static_cast<size_t>((img.h - 3) * img.w + img.w - 3)] != 0;
}

constexpr ScreenRect kModeField{0, 0, 90, 44};  // the status bar's machine-mode field

class ShopProgram : public OperatorScenario {};

TEST_F(ShopProgram, ToolChangeDrillingAndAProgramStopByKeys) {
  ASSERT_TRUE(S().PutProgram("shop.nc", kShopProgram));
  ASSERT_TRUE(S().OpenProgram("shop.nc")) << S().OutputTail();
  const size_t mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  ASSERT_TRUE(S().WaitRing("shop.nc started", 10s, mark)) << S().OutputTail();

  // T2: the box names the tool and waits at the start point; Enter goes on,
  // and the M6 after it finds T2 in the spindle.
  ASSERT_TRUE(S().WaitCard([](const CardState& c) { return c.pos == At(0, 0, 5); }, 20s)) << S().OutputTail();
  ASSERT_EQ(S().WaitScreen(kBox, "operator_tool_change_box", 10s, BoxShown), "") << S().OutputTail();
  ASSERT_TRUE(S().Key(pckey::kEnter));

  // M0 after the two holes: the run holds at the second hole's R level.
  ASSERT_TRUE(S().WaitRing("shop.nc paused", 30s, mark)) << S().OutputTail();
  const std::optional<CardState> held = S().WaitStill(1s, 10s);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->pos, At(20, 0, 1)) << "the stop is not where the G80 left the tool";
  std::this_thread::sleep_for(1s);
  const std::optional<CardState> now = S().CardNow();
  ASSERT_TRUE(now);
  EXPECT_EQ(now->pos, held->pos) << "the run went on before cycle start";
  EXPECT_FALSE(S().HasRing("Called program", mark)) << S().OutputTail();

  // Cycle start goes on after the M0: the G83 hole at X40, back to Z5, the end.
  const size_t resumed = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  EXPECT_TRUE(S().WaitRing("shop.nc resumed after a pause", 10s, resumed)) << S().OutputTail();
  // The plunge 2 mm below R at 2.5 mm/s: 200 ms below Z-0.5.
  EXPECT_TRUE(S().WaitCard([](const CardState& c) { return c.pos[0] == At(20, 0, 0)[0] && c.pos[2] < At(0, 0, 0)[2] - 500; },
                           20s))
      << "the block after the M0 did not run\n"
      << S().OutputTail();
  // The last peck runs 1.5 mm below Z-1.5 at 2.5 mm/s: 400 ms below Z-2.
  EXPECT_TRUE(S().WaitCard([](const CardState& c) { return c.pos[0] == At(40, 0, 0)[0] && c.pos[2] < At(0, 0, -2)[2]; },
                           30s))
      << "no G83 hole at X40 after the stop\n"
      << S().OutputTail();
  ASSERT_TRUE(S().WaitCard([](const CardState& c) { return c.pos == At(40, 0, 5) && !c.Running(); }, 40s))
      << "X " << S().Card()->pos[0] << " Z " << S().Card()->pos[2] << "\n"
      << S().OutputTail();
  EXPECT_TRUE(S().WaitRing("shop.nc run time", 10s, resumed)) << S().OutputTail();
  EXPECT_FALSE(S().HasRing("paused", resumed)) << "the M0 stopped the run a second time\n" << S().OutputTail();
  EXPECT_FALSE(S().HasRing("Called program", mark)) << S().OutputTail();
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
}

// The production screen's spindle keys run the shipped M3.nc and M5.nc:
// the spindle's clockwise output (output 1, params.txt 715) goes on at the
// manual speed and off again.
TEST_F(ShopProgram, SpindleKeysTurnTheSpindleOnAndOff) {
  constexpr int kM3 = 39, kM5 = 40;  // ';' and '\'' (ui/key_maps.cpp)
  constexpr uint32_t kSpindleOutput = 1u << 0;
  ASSERT_TRUE(S().WaitCard([](const CardState& c) { return (c.outputs & kSpindleOutput) == 0 && !c.Running(); }, 10s));
  const size_t mark = S().RingMark();
  ASSERT_TRUE(S().Key(kM3));
  EXPECT_TRUE(S().WaitCard([](const CardState& c) { return (c.outputs & kSpindleOutput) != 0; }, 10s))
      << "M3.nc did not start the spindle\n"
      << S().OutputTail();
  // The key's run ends after the start delay (params.txt 81): the machine
  // is back in jog mode before the next key.
  EXPECT_EQ(S().WaitScreen(kModeField, "operator_mode_jog", 10s), "");
  ASSERT_TRUE(S().Key(kM5));
  EXPECT_TRUE(S().WaitCard([](const CardState& c) { return (c.outputs & kSpindleOutput) == 0; }, 10s))
      << "M5.nc did not stop the spindle\n"
      << S().OutputTail();
  EXPECT_FALSE(S().HasRing("missing or not a readable file", mark)) << S().OutputTail();
}

}  // namespace
