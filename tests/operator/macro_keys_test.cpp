// Keys that run macro files and keys that switch screens. A spindle key
// whose macro file is missing, and one whose path is a folder: a message
// names the file, the machine stays in its mode and the next key works. Tab
// from the parameters to the messages: the softkey bar is the messages' bar.
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/operator/operator_screen.h"

namespace {

constexpr ScreenRect kModeField{0, 0, 90, 44};  // the status bar's machine-mode field
using opscreen::KeyToScreen;
using opscreen::kSoftkeyBar;

// PC keys (ui/key_maps.cpp): ';' is M3, '\'' is M5, keypad 6 jogs X plus.
constexpr int kM3 = 39;
constexpr int kM5 = 40;
constexpr int kJogXPlus = 77;

class KeysOnTheMachine : public OperatorScenario {
 protected:
  // The shipped spindle macros taken away: M3.nc missing, M5.nc a folder.
  static void SetUpTestSuite() {
    StartSession({.prepare = [](const std::string& root) {
      std::filesystem::remove(root + "/mnt/nand1-1/M3.nc");
      std::filesystem::remove(root + "/mnt/nand1-1/M5.nc");
      std::filesystem::create_directories(root + "/mnt/nand1-1/M5.nc");
    }});
  }

  // A macro key with nothing to run: its line, the mode as before, a jog.
  static void PressAndCheck(int key, const std::string& file) {
    ASSERT_EQ(S().WaitScreen(kModeField, "operator_mode_jog", 5s), "");
    const size_t mark = S().RingMark();
    ASSERT_TRUE(S().Key(key));
    const std::optional<std::string> line = S().WaitRing(file, 5s, mark);
    EXPECT_TRUE(line) << "no message names " << file << "\n" << S().OutputTail();
    EXPECT_EQ(S().WaitScreen(kModeField, "operator_mode_jog", 5s), "") << "the machine left its mode";
    const std::optional<CardState> start = S().WaitStill(300ms, 10s);
    ASSERT_TRUE(start);
    ASSERT_TRUE(S().KeyDown(kJogXPlus));
    const std::optional<CardState> moved =
        S().WaitCard([&](const CardState& c) { return c.pos[0] > start->pos[0]; }, 5s);
    ASSERT_TRUE(S().KeyUp(kJogXPlus));
    EXPECT_TRUE(moved) << "the jog key after " << file << " did not move X";
    EXPECT_TRUE(S().WaitStill(300ms, 30s));
  }

  // The softkey bar once it held still for 300 ms and `wanted` accepts it;
  // nothing after `limit`.
  static std::optional<KitImage> SettledBar(const std::function<bool(const KitImage&)>& wanted,
                                            std::chrono::milliseconds limit = 8s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    std::optional<KitImage> last = S().Screen(kSoftkeyBar);
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(300ms);
      const std::optional<KitImage> now = S().Screen(kSoftkeyBar);
      if (now && last && now->px == last->px && wanted(*now)) return now;
      last = now;
    }
    return std::nullopt;
  }
};

TEST_F(KeysOnTheMachine, MacroKeyWhoseFileIsMissing) { PressAndCheck(kM3, "/mnt/nand1-1/M3.nc"); }

TEST_F(KeysOnTheMachine, MacroKeyWhosePathIsAFolder) { PressAndCheck(kM5, "/mnt/nand1-1/M5.nc"); }

// The Messages softkey of menu 0 shows the message screen with that menu;
// Tab from the parameter screen must show the same bar, not the
// parameters' menu.
TEST_F(KeysOnTheMachine, TabFromParametersToMessagesShowsTheMessagesSoftkeys) {
  ASSERT_TRUE(KeyToScreen(S(), pckey::kF5, "messages"));  // production screen, menu 0: Messages
  const std::optional<KitImage> bySoftkey = SettledBar([](const KitImage&) { return true; });
  ASSERT_TRUE(bySoftkey);
  ASSERT_TRUE(KeyToScreen(S(), pckey::kTab, "production"));  // messages: back to production
  ASSERT_TRUE(S().WaitScreenChange(kSoftkeyBar, *bySoftkey, 5s));
  ASSERT_TRUE(KeyToScreen(S(), pckey::kTab, "files"));
  ASSERT_TRUE(KeyToScreen(S(), pckey::kTab, "parameters"));
  const std::optional<KitImage> params = SettledBar([&](const KitImage& b) { return b.px != bySoftkey->px; });
  ASSERT_TRUE(params) << "the parameter screen's softkeys never showed";
  ASSERT_TRUE(KeyToScreen(S(), pckey::kTab, "messages"));
  const std::optional<KitImage> byTab = SettledBar([&](const KitImage& b) { return b.px != params->px; }, 5s);
  EXPECT_TRUE(byTab && byTab->px == bySoftkey->px)
      << "after Tab to the messages the softkey bar is not the messages' bar";
  ASSERT_TRUE(S().Key(pckey::kTab));  // back to production for whatever follows
}

}  // namespace
