// The production screen's own ways of making parts, one after the other on
// one controller: a work list of two programs built by keys and run to its
// end, a teach program written on the teach pages, turned into G-code and
// run, the tool probe, and a work zero found between two touched points.
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/operator/operator_screen.h"

namespace {

using namespace opscreen;

// The G54 zero (params.txt 305-307) in pulses.
constexpr std::array<int32_t, 3> kG54{-150 * kPulsesPerMm, -100 * kPulsesPerMm, -60 * kPulsesPerMm};

constexpr ScreenRect kModeField{0, 0, 90, 44};  // the status bar's machine-mode field
// Panel keys of the matrix panel: the softkey page key.
constexpr int kPanelSoftPage = 72;

// Pixels that show a page's request was performed, and their colours: the
// page choice and the teach type list open (their first item), the teach
// file page (its list header), the first row of the teach lists focused and
// selected, or selected but not focused (the step page took the focus).
constexpr int kPageChoiceX = 300, kPageChoiceY = 320;
constexpr int kTypeChoiceX = 10, kTypeChoiceY = 175;
constexpr uint16_t kChoiceBlue = 0x001F;
constexpr int kTeachHeaderX = 10, kTeachHeaderY = 250;
constexpr uint16_t kHeaderGrey = 0xEF7D;
constexpr int kTeachRowX = 10, kTeachRowY = 270;
constexpr uint16_t kRowFocused = 0x0010, kRowUnfocused = 0x8410;

// The work list's first two rows: number, state, done/target, program.
constexpr ScreenRect kWorkListRows{0, 334, 728, 36};
// The teach step list's first row.
constexpr ScreenRect kFirstStep{372, 267, 356, 24};

class ProductionDay : public OperatorScenario {
 protected:
  static std::optional<CardState> Still() { return S().WaitStill(300ms, 30s); }
  // Production (menu 1) from any production menu, and its key `key` of
  // page 0 or, with `page1`, of page 1, which opens the softkey menu
  // `menu`; each step waits for the bar to show the one before, the first
  // for an idle machine (most of these keys need one).
  static bool Menu1Key(int key, const std::string& menu, bool page1 = false) {
    if (!ProductionMenu(S()) || !WaitIdle(S())) return false;
    if (page1 && !(S().PanelPress(kPanelSoftPage) && WaitMenu(S(), "production_page2"))) return false;
    return KeyToMenu(S(), key, menu);
  }
  // The starts and ends of the work list's programs logged after `mark`.
  static std::vector<std::string> RunsLogged(size_t mark) {
    std::vector<std::string> runs;
    for (const std::string& l : S().RingLines(mark))
      for (const char* what : {"wl_a.nc started", "wl_a.nc run time", "wl_b.nc started", "wl_b.nc run time"})
        if (l.find(what) != std::string::npos) runs.push_back(what);
    return runs;
  }
  // The file manager in work-list pick mode: the program's row, Enter;
  // back on the production screen with the work list's menu.
  static bool Pick(const std::string& name) {
    return S().SelectListedRow(name) && S().Key(pckey::kEnter) &&
           S().WaitScreen(kTitleField, "operator_title_production", 10s).empty() && WaitMenu(S(), "work_list");
  }
};

TEST_F(ProductionDay, WorkListOfTwoProgramsRunsToItsEnd) {
  // wl_a stays at its end for two seconds: the card's state file can lag a
  // second behind the card, and the next program moves X back at once.
  // wl_b dwells as long, so each of its runs takes about 2 s.
  ASSERT_TRUE(S().PutProgram("wl_a.nc", "G90 G54 G0 X0 Y0 Z5\nG1 X10 F3000\nG4 P2000\nM30\n"));
  ASSERT_TRUE(S().PutProgram("wl_b.nc", "G90 G54 G0 X0 Y0 Z5\nG1 Y10 F3000\nG4 P2000\nM30\n"));
  // A program is selected first: cycle start refuses while the selected
  // program lies on a USB disk that is not there, and no program at all
  // counts as such.
  ASSERT_TRUE(S().OpenProgram("wl_a.nc")) << S().OutputTail();
  // Menu 1 page 1, Work list (menu 23); Add picks a program in the file
  // manager and comes back to the list.
  ASSERT_TRUE(Menu1Key(pckey::kF6, "work_list", true));
  ASSERT_TRUE(KeyToScreen(S(), pckey::kF3, "files"));
  ASSERT_TRUE(Pick("wl_a.nc"));
  ASSERT_TRUE(KeyToScreen(S(), pckey::kF3, "files"));
  ASSERT_TRUE(Pick("wl_b.nc"));
  // Row 2 runs twice: Down to it, Count, 2.
  ASSERT_TRUE(S().Key(pckey::kDown));
  ASSERT_TRUE(TypeIntoInput(S(), pckey::kF5, "2"));
  ASSERT_TRUE(S().Key(pckey::kUp));  // the pass starts at the selected row
  const size_t mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  // X10 of the first program, then Y10 of the second, twice, to the end.
  bool firstEnd = false;
  const std::optional<CardState> end = S().WaitCard(
      [&](const CardState& c) {
        firstEnd = firstEnd || (c.pos[0] == kG54[0] + 10 * kPulsesPerMm && c.pos[1] == kG54[1]);
        return RunsLogged(mark).size() == 6 && c.pos[0] == kG54[0] && c.pos[1] == kG54[1] + 10 * kPulsesPerMm &&
               !c.Running();
      },
      60s);
  ASSERT_TRUE(end) << S().OutputTail();
  EXPECT_TRUE(firstEnd) << "the first program's end was not seen";
  EXPECT_EQ(RunsLogged(mark), (std::vector<std::string>{"wl_a.nc started", "wl_a.nc run time", "wl_b.nc started",
                                                        "wl_b.nc run time", "wl_b.nc started", "wl_b.nc run time"}))
      << S().OutputTail();
  // Each end line gives its own program's run time ("wl_b.nc run time
  // 00:00:03,pieces 2"), never the sum of the runs before it: at most the
  // wall time from its "started" line to its end line ("[2026/12/18
  // 03:21:04] ..."), a second of rounding on each side.
  const auto clockSeconds = [](const std::string& l) {
    unsigned h = 0, m = 0, sec = 0;
    return std::sscanf(l.c_str(), "[%*u/%*u/%*u %u:%u:%u]", &h, &m, &sec) == 3 ? int(h * 3600 + m * 60 + sec) : -1;
  };
  int startedAt = -1, runs = 0;
  for (const std::string& l : S().RingLines(mark)) {
    if (l.find(".nc started") != std::string::npos) startedAt = clockSeconds(l);
    unsigned h = 0, m = 0, sec = 0;
    const size_t at = l.find("run time ");
    if (at == std::string::npos || std::sscanf(l.c_str() + at, "run time %u:%u:%u", &h, &m, &sec) != 3) continue;
    ++runs;
    const int logged = static_cast<int>(h * 3600 + m * 60 + sec), wall = clockSeconds(l) - startedAt;
    ASSERT_GE(startedAt, 0) << l;
    EXPECT_GE(logged, 1) << l;
    EXPECT_LE(logged, wall + 2) << "a run time that adds the runs before it: " << l << "\n" << S().OutputTail();
  }
  EXPECT_EQ(runs, 3) << S().OutputTail();
  ASSERT_TRUE(Still());
  // Both rows done, neither running.
  EXPECT_EQ(S().WaitScreen(kWorkListRows, "operator_work_list_done", 5s), "");
}

TEST_F(ProductionDay, TeachProgramMadeOnThePagesRunsOnTheMachine) {
  // Menu 1 page 1, I/O (menu 16), Pages, the third page: teach files (menu 24).
  ASSERT_TRUE(Menu1Key(pckey::kF1, "io", true));
  ASSERT_TRUE(S().Key(pckey::kF3));
  ASSERT_TRUE(WaitPixel(S(), kPageChoiceX, kPageChoiceY, kChoiceBlue)) << "no page choice";
  ASSERT_TRUE(S().Keys({pckey::kDown, pckey::kDown, pckey::kEnter}));
  ASSERT_TRUE(WaitPixel(S(), kTeachHeaderX, kTeachHeaderY, kHeaderGrey)) << "no teach file page";
  // New: the name "tp", its row then selected.
  ASSERT_TRUE(TypeIntoInput(S(), pckey::kF1, "tp"));
  ASSERT_TRUE(WaitPixel(S(), kTeachRowX, kTeachRowY, kRowFocused)) << "no new file";
  // Enter opens it on the step page; Append, the first type (rapid move).
  ASSERT_TRUE(S().Key(pckey::kEnter));
  ASSERT_TRUE(WaitPixel(S(), kTeachRowX, kTeachRowY, kRowUnfocused)) << "no step page";
  ASSERT_TRUE(S().Key(pckey::kF1));
  ASSERT_TRUE(WaitPixel(S(), kTypeChoiceX, kTypeChoiceY, kChoiceBlue)) << "no type choice";
  ASSERT_TRUE(S().Key(pckey::kEnter));
  ASSERT_TRUE(WaitPixel(S(), kTeachRowX, kTeachRowY, kRowFocused)) << "no instruction page";
  // The target X 20, Y 10, Z 3: Enter on each row opens its input.
  ASSERT_TRUE(TypeIntoInput(S(), pckey::kEnter, "20"));
  ASSERT_TRUE(S().Key(pckey::kDown));
  ASSERT_TRUE(TypeIntoInput(S(), pckey::kEnter, "10"));
  ASSERT_TRUE(S().Key(pckey::kDown));
  ASSERT_TRUE(TypeIntoInput(S(), pckey::kEnter, "3"));
  ASSERT_TRUE(S().Key(pckey::kF6));  // store: the step list with N001
  EXPECT_EQ(S().WaitScreen(kFirstStep, "operator_teach_first_step", 5s), "");
  // Save and back to the files: the file menu and the file row focused
  // again before the key that makes the G-code of that row.
  ASSERT_TRUE(KeyToMenu(S(), pckey::kF6, "teach_files"));
  ASSERT_TRUE(WaitPixel(S(), kTeachRowX, kTeachRowY, kRowFocused)) << "no file page";
  ASSERT_TRUE(S().Key(pckey::kF3));  // make the G-code: it becomes the program
  ASSERT_TRUE(ConfirmBox(S()));
  const size_t mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kCycleStart));
  EXPECT_TRUE(S().WaitRing("tp.cnc started", 10s, mark)) << S().OutputTail();
  const std::optional<CardState> end = S().WaitCard(
      [](const CardState& c) {
        return c.pos[0] == kG54[0] + 20 * kPulsesPerMm && c.pos[1] == kG54[1] + 10 * kPulsesPerMm &&
               c.pos[2] == kG54[2] + 3 * kPulsesPerMm && !c.Running();
      },
      30s);
  ASSERT_TRUE(end) << S().OutputTail();
  EXPECT_TRUE(S().WaitRing("tp.cnc run time", 10s, mark)) << S().OutputTail();
}

TEST_F(ProductionDay, ToolProbeRunsTheProbeProgram) {
  const std::optional<CardState> start = Still();
  ASSERT_TRUE(start);
  // The machine builder's probing cycle, in place of the shipped sample: Z
  // 1 mm down, two seconds there, and back. The sample turns at once, and
  // the card's state file, looked at every 50 ms by a thread the kernel may
  // hold for a second beside a loaded core, can miss its lowest point.
  const std::string probe = S().Path("/mnt/nand1-1/probe.nc");
  ASSERT_TRUE(std::filesystem::exists(probe)) << "no shipped probe program";
  {
    std::ofstream out(probe, std::ios::binary | std::ios::trunc);
    out << "G91 G1 Z-1 F300\nG4 P2000\nG0 Z1\nG90\n";
    ASSERT_TRUE(out.flush());
  }
  ASSERT_TRUE(Menu1Key(pckey::kF2, "probe"));  // Probe: menu 11
  const size_t mark = S().RingMark();
  ASSERT_TRUE(S().Key(pckey::kF1));  // Probe tool, after its question
  // Z is watched from before the OK on.
  const int32_t bottom = start->pos[2] - kPulsesPerMm;
  std::atomic<int32_t> lowest{start->pos[2]};
  std::atomic<bool> watching{true};
  std::thread watch([&] {
    while (watching.load()) {
      if (const std::optional<CardState> c = S().Card()) lowest = std::min(lowest.load(), c->pos[2]);
      std::this_thread::sleep_for(5ms);
    }
  });
  const bool confirmed = ConfirmBox(S());
  EXPECT_TRUE(S().WaitRing("Tool probe started", 10s, mark)) << S().OutputTail();
  const std::optional<CardState> end = S().WaitCard(
      [&](const CardState& c) { return lowest == bottom && c.pos == start->pos; }, 20s);
  watching = false;
  watch.join();
  ASSERT_TRUE(confirmed);
  EXPECT_EQ(lowest.load(), bottom) << "Z did not go 1 mm down";
  ASSERT_TRUE(end) << S().OutputTail();
  const std::optional<CardState> back = Still();
  ASSERT_TRUE(back);
  EXPECT_EQ(back->pos, start->pos);
  EXPECT_EQ(S().WaitScreen(kRunField, "operator_run_field_idle", 5s), "");
}

TEST_F(ProductionDay, CentreOfTwoTouchedPointsBecomesTheWorkZero) {
  const std::optional<CardState> first = Still();
  ASSERT_TRUE(first);
  // Centre finding (menu 1 page 1, menu 18): X1 here, X2 30 mm on.
  ASSERT_TRUE(Menu1Key(pckey::kF4, "centre", true));
  ASSERT_TRUE(S().Key(pckey::kF1));
  // The selector on X at x100 (1 mm a count) switches to the handwheel:
  // the counts follow once the mode field shows it, so the selector has
  // been taken (nothing else on this screen shows it).
  ASSERT_TRUE(S().Selector(1, 2));
  ASSERT_EQ(S().WaitScreen(kModeField, "operator_mode_wheel", 10s), "");
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(S().Wheel(1));
  ASSERT_TRUE(S().WaitCard([&](const CardState& c) { return c.pos[0] == first->pos[0] + 30 * kPulsesPerMm; }, 10s))
      << S().OutputTail();
  ASSERT_TRUE(S().Selector(0, 0));  // AXIS OFF: back to the jog
  ASSERT_EQ(S().WaitScreen(kModeField, "operator_mode_jog", 5s), "");
  ASSERT_TRUE(Still());
  ASSERT_TRUE(WaitIdle(S()));
  ASSERT_TRUE(S().Key(pckey::kF2));  // X2: the centre is G54's X zero
  // Go to zero of all axes (menu 12, sixth key) takes X to the centre.
  ASSERT_TRUE(Menu1Key(pckey::kF3, "go_zero"));
  ASSERT_TRUE(S().Key(pckey::kF6));
  const std::optional<CardState> centre = S().WaitCard(
      [&](const CardState& c) {
        return c.pos[0] == first->pos[0] + 15 * kPulsesPerMm && c.pos[1] == kG54[1] && c.pos[2] == kG54[2] &&
               !c.Running();
      },
      30s);
  ASSERT_TRUE(centre) << S().OutputTail();
  const std::optional<CardState> end = Still();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->pos[0], first->pos[0] + 15 * kPulsesPerMm);
}

}  // namespace
