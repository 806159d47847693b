// The toolpath view on the production screen. A preview from the file
// manager (cycle start on a program there) draws the program's path in the
// view, which takes the place of the position rows; with the graphics
// softkey off again the rows show without a trace of the path. A real run
// with the view on draws its path as the card executes it, also for a
// program that never had a preview.
#include <thread>

#include "tests/operator/operator_screen.h"
#include "tests/operator/screen_pixels.h"

namespace {

using opscreen::KeyToScreen;
using opscreen::ProductionMenu;

// The position rows with their headings, above the listing lines.
constexpr ScreenRect kRows{0, 49, 744, 205};
// The toolpath view: 745 x 461 at (0, 49), its right column under the frame line.
constexpr ScreenRect kView{0, 49, 744, 461};

// A 40 x 30 mm square 1 mm deep at the G54 zero.
constexpr const char* kSquare =
    "G90 G54 G0 X0 Y0 Z5\nG1 Z-1 F1000\nG1 X40\nG1 Y30\nG1 X0\nG1 Y0\nG0 Z5\nM30\n";
// A 60 x 40 mm rectangle, run on the card.
constexpr const char* kRectangle =
    "G90 G54 G0 X0 Y0 Z5\nG1 Z-1 F3000\nG1 X60\nG1 Y40\nG1 X0\nG1 Y0\nG0 Z5\nM30\n";
constexpr std::array<int32_t, 3> kRectangleEnd{-150 * kPulsesPerMm, -100 * kPulsesPerMm, -55 * kPulsesPerMm};

// What the view draws: neither background nor the yellow tool marker.
bool PathPixel(const Rgb& c) { return !Pixel_Black(c) && !Pixel_Yellowish(c); }

class ToolpathView : public OperatorScenario {
 protected:
  static std::optional<KitImage> rowsAtStart_;

  // Waits until the crop satisfies pred; false after the limit.
  static bool WaitCrop(const ScreenRect& r, const std::function<bool(const KitImage&)>& pred,
                       std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
      const std::optional<KitImage> img = S().Screen(r);
      if (img && pred(*img)) return true;
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(50ms);
    }
  }
  static std::string Counts() {
    const std::optional<KitImage> rows = S().Screen(kRows);
    const std::optional<KitImage> view = S().Screen(kView);
    if (!rows || !view) return "no framebuffer";
    return "green in the rows: " + std::to_string(Pixel_Count(*rows, Pixel_Greenish)) +
           ", path pixels in the view: " + std::to_string(Pixel_Count(*view, PathPixel));
  }
};

std::optional<KitImage> ToolpathView::rowsAtStart_;

TEST_F(ToolpathView, PreviewDrawsThePathInPlaceOfThePositionRows) {
  rowsAtStart_ = S().Screen(kRows);
  ASSERT_TRUE(rowsAtStart_);
  ASSERT_GT(Pixel_Count(*rowsAtStart_, Pixel_Greenish), 200) << "the rows' green letters are not seen";
  ASSERT_TRUE(S().PutProgram("square.nc", kSquare));
  const int row = S().ListedRow("square.nc");
  ASSERT_GE(row, 0);
  const size_t mark = S().RingMark();
  ASSERT_TRUE(KeyToScreen(S(), pckey::kTab, "files"));
  for (int i = 1; i < S().ListedRows(); ++i) ASSERT_TRUE(S().Key(pckey::kUp));
  for (int i = 0; i < row; ++i) ASSERT_TRUE(S().Key(pckey::kDown));
  ASSERT_TRUE(S().Key(pckey::kCycleStart));  // on the file manager: open and prepare
  ASSERT_TRUE(S().WaitRing("square.nc preview done", 20s, mark)) << S().OutputTail();
  EXPECT_TRUE(WaitCrop(
      kRows, [](const KitImage& img) { return Pixel_Count(img, Pixel_Greenish) == 0; }, 5s))
      << "the position rows still show over the view; " << Counts();
  EXPECT_TRUE(WaitCrop(
      kView, [](const KitImage& img) { return Pixel_Count(img, PathPixel) > 100; }, 5s))
      << "the view shows no path; " << Counts();
}

TEST_F(ToolpathView, GraphicsOffShowsTheRowsWithoutATraceOfThePath) {
  ASSERT_TRUE(rowsAtStart_);
  // Menu 1, its Graphics key: the view off.
  ASSERT_TRUE(ProductionMenu(S()));
  ASSERT_TRUE(S().Key(pckey::kF1));
  EXPECT_TRUE(WaitCrop(kRows, [](const KitImage& img) { return img.px == rowsAtStart_->px; }, 5s))
      << "the rows differ from those before the preview; " << Counts();
}

TEST_F(ToolpathView, RunWithTheViewOnDrawsItsPathWithoutAPreview) {
  ASSERT_TRUE(S().PutProgram("rectangle.nc", kRectangle));
  ASSERT_TRUE(S().OpenProgram("rectangle.nc")) << S().OutputTail();
  // Menu 1, Graphics: the view on.
  ASSERT_TRUE(ProductionMenu(S()));
  ASSERT_TRUE(S().Key(pckey::kF1));
  EXPECT_TRUE(WaitCrop(
      kRows, [](const KitImage& img) { return Pixel_Count(img, Pixel_Greenish) == 0; }, 5s))
      << "the view did not come on; " << Counts();
  const size_t mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  ASSERT_TRUE(S().WaitRing("rectangle.nc ", 10s, mark)) << S().OutputTail();
  const std::optional<CardState> end = S().WaitCard(
      [](const CardState& c) {
        return c.pos[0] == kRectangleEnd[0] && c.pos[1] == kRectangleEnd[1] && c.pos[2] == kRectangleEnd[2] &&
               !c.Running();
      },
      60s);
  ASSERT_TRUE(end) << "the run did not end\n" << S().OutputTail();
  EXPECT_TRUE(WaitCrop(
      kView, [](const KitImage& img) { return Pixel_Count(img, PathPixel) > 100; }, 5s))
      << "the run drew no path; " << Counts();
  // The marker stands where the last move started, not in the view's corner.
  const std::optional<KitImage> view = S().Screen(kView);
  ASSERT_TRUE(view);
  int far = 0;
  for (int y = 0; y < view->h; ++y)
    for (int x = 0; x < view->w; ++x)
      far += (x > 10 || y > 10) && Pixel_Yellowish(Pixel_Rgb(view->px[static_cast<size_t>(y * view->w + x)])) ? 1 : 0;
  EXPECT_GT(far, 0) << "the tool marker is not seen away from the corner";
}

}  // namespace
