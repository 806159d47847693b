// Every screen and page an operator reaches from the softkeys, as the
// operator sees them: the controller in one process as the board starts it
// (every module, the kit's own fonts, the shipped NAND contents with the
// English language files, the simulated card in virtual time; only the
// framebuffer on the heap and the lockstep clock stand in). Keys take the
// kit's queue to the desktop, the dispatcher, the softkey bar and the
// screens, as the key thread posts them.
//
// 1. Fit: every text the status bar and the softkey bar can show, at its
//    field's font and width, and every text shown anywhere on the way.
// 2. The tour: at each stop the whole display is compared with its
//    reviewed picture (tests/golden/tour_*.png), so a blank label, a text
//    of the wrong meaning or a clipped one shows in review.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <vector>

#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "interp/parse/lang_texts.h"
#include "kit_fonts_info.h"
#include "platform/clock.h"
#include "platform/host_start.h"
#include "platform/kit/EDIT.h"
#include "platform/kit/KitTest.h"
#include "platform/kit/TEXT.h"
#include "platform/lcd.h"
#include "platform/paths.h"
#include "platform/pty_ports.h"
#include "platform/sim_card.h"
#include "platform/sim_io.h"
#include "platform/sim_moves.h"
#include "platform/sim_panel.h"
#include "platform/sim_records.h"
#include "platform/sim_spindle.h"
#include "platform/threads.h"
#include "screens/management/access_levels.h"
#include "tests/fakes/fake_fb_port.h"
#include "tests/fakes/lockstep_clock.h"
#include "tests/support/sandbox.h"
#include "tests/support/test_exit.h"
#include "tests/support/wait_until.h"
#include "tools/nand_install.h"
#include "ui/KeyCodes.h"
#include "ui/app_main.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

#ifndef CNC_SOURCE_DIR
#error "the test installs data/nand of the source tree: define CNC_SOURCE_DIR"
#endif

namespace {

constexpr std::time_t kWallClock = 1'775'035'800;  // 2026-04-01 09:30:00 UTC
constexpr const char* kKeyThread = "key_input";
// Passes after a key: the screen's update acts on its sub-state, the title
// and the values follow on the next passes. They start at the fixed wall
// clock second and take less than a second of virtual time, so the clock
// text (written every 10th pass) reads the same at every stop.
constexpr int kSettlePasses = 12;
static_assert(kSettlePasses >= 10 && kSettlePasses * 40 < 1000);
// Passes 0..9 with the wall clock set back: the clock text is written once,
// at the fixed second (at the start, and after a message box, whose own loop
// runs on in virtual time).
constexpr int kClockPasses = 10;

// The sample program in the local storage the file manager opens on.
constexpr const char* kSampleName = "demo.nc";
constexpr const char* kSampleText = "G90 G54 G1 X10 Y5 Z-2 F3000\nG1 X12.5 Y-3.25\nM30\n";
// An empty teach program (one empty group) beside it.
constexpr const char* kTeachName = "part.fin";
constexpr int kMessageBoxId = 2064;

std::string gRoot;
std::string gStartFailure = "not started";

// Start-up once for the whole suite: the controller's threads never end.
void StartController() {
  setenv("TZ", "UTC", 1);
  tzset();
  gRoot = Test_MakeTempDir();
  Path_SetRoot(gRoot);
  if (!Path_PrepareSandbox()) return;
  LockstepClock_Reset(1'000'000, kWallClock);
  LockstepClock_SleepInRealTime(kKeyThread);
  if (!Nand_Install(std::string(CNC_SOURCE_DIR) + "/data/nand", Path_Map("/mnt/nand1-1"))) return;
  if (!HostStart_PrepareDevices()) return;
  {
    std::FILE* f = std::fopen(Path_Map(std::string("/local/") + kSampleName).c_str(), "wb");
    if (f == nullptr) return;
    std::fputs(kSampleText, f);
    std::fclose(f);
  }
  {
    std::FILE* f = std::fopen(Path_Map(std::string("/local/") + kTeachName).c_str(), "wb");
    if (f == nullptr) return;
    std::fclose(f);
  }
  FakeFb_Configure(FakeFbConfig{});
  SimCardConfig cfg;
  cfg.time = SimTime::Virtual;
  SimCard_Reset(cfg);
  SimRecords_Install();
  SimIo_Install();
  SimSpindle_Install();
  SimMoves_Install();
  SimPanel_Install();
  Thread_SetRealtimeAllowed(false);
  Thread_ClearRegistry();
  LockstepClock_BeginAuto();
  App_StartUp();
  int machineThreads = 0;
  for (const ThreadRecord& t : Thread_Registry()) machineThreads += t.started && t.name != kKeyThread ? 1 : 0;
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (LockstepClock_Participants() < machineThreads + 1 && std::chrono::steady_clock::now() < limit) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (LockstepClock_Participants() != machineThreads + 1) {
    gStartFailure = "the machine threads never all slept on the clock";
    return;
  }
  gStartFailure.clear();
}

// Passes with the wall clock at its fixed second, so the clock field reads
// the same at every stop.
void ClockPasses() {
  Clock_SetWallTime(kWallClock);
  for (int i = 0; i < kClockPasses; ++i) MainLoop_Pass();
}

// Every key's passes end where a stop may look: the screens are drawn
// only by passes, and each pass repaints only what changed.
void Settle() {
  Clock_SetWallTime(kWallClock);
  for (int i = 0; i < kSettlePasses; ++i) MainLoop_Pass();
}

// A key as the key thread posts it: pressed, then released.
void Key(int code) {
  GUI_StoreKeyMsg(code, 1);
  GUI_StoreKeyMsg(code, 0);
  Settle();
}
void Soft(int n) { Key(Key_Soft(n)); }

// Every font of the kit (the fingerprint fontgen gives them).
std::string Fonts() {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(kKitFontFingerprint));
  return text;
}

// A message box waits in its own loop on the main thread, inside the pass
// that opened it. The watcher thread waits until one is painted, checks it
// as the stop BoxStop named (an unnamed one is a failure) and answers it
// with a key.
std::mutex gBoxMutex;
std::string gBoxStop;
int gBoxAnswer = GUI_KEY_ESCAPE;
std::atomic<int> gBoxesAnswered{0};
std::atomic<bool> gWatching{false};
void Stop(const std::string& stop);

std::string BoxText(const KitWinInfo& box) {
  std::string text;
  for (WM_HWIN child : box.children) {
    const KitWinInfo c = KitTest_Window(child);
    if (c.kind == "TEXT" && !c.text.empty()) text += (text.empty() ? "" : " / ") + c.text;
  }
  return text;
}

// The message box's frame window among the desktop's own windows.
KitWinInfo MessageBox() {
  for (WM_HWIN h : KitTest_Window(WM_GetDesktopWindow()).children) {
    const KitWinInfo w = KitTest_Window(h);
    if (w.kind == "FRAMEWIN" && w.id == kMessageBoxId) return w;
  }
  return {};
}

void WatchBoxes() {
  while (gWatching.load()) {
    const KitWinInfo box = MessageBox();
    if (!box.shown || box.paintCount == 0) {
      // Each look walks the desktop under the kit lock, which the GUI
      // thread wants for every pass.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      continue;
    }
    // Its loop paints the rest within a few of its rounds.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    std::string stop;
    int answer = GUI_KEY_ESCAPE;
    {
      std::lock_guard<std::mutex> lock(gBoxMutex);
      stop = gBoxStop;
      answer = gBoxAnswer;
    }
    if (stop.empty()) {
      ADD_FAILURE() << "a message box nobody asked for: " << BoxText(box);
    } else {
      Stop(stop);
    }
    GUI_StoreKeyMsg(answer, 1);
    GUI_StoreKeyMsg(answer, 0);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (MessageBox().shown &&
           std::chrono::steady_clock::now() < limit) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ++gBoxesAnswered;
  }
}

// The file manager lists the host's file times and free space: the sample,
// its folder and the folder above carry the fixed wall clock, and the free
// space field (its text already checked for fit) a fixed value.
void StampFileTimes() {
  const timespec times[2] = {{kWallClock, 0}, {kWallClock, 0}};
  for (const std::string& p : {std::string("/local/") + kSampleName, std::string("/local/") + kTeachName,
                                std::string("/local"), std::string("/")}) {
    EXPECT_EQ(utimensat(AT_FDCWD, Path_Map(p).c_str(), times, 0), 0) << p;
  }
}
// The file manager's free space value: the shown text right of the shown
// "Free space:" caption in the same window.
WM_HWIN FreeSpaceValue(WM_HWIN h) {
  const KitWinInfo w = KitTest_Window(h);
  if (!w.valid || !w.shown) return 0;
  for (WM_HWIN c : w.children) {
    const KitWinInfo caption = KitTest_Window(c);
    if (!caption.shown || caption.kind != "TEXT" || caption.text.rfind("Free space", 0) != 0) continue;
    for (WM_HWIN v : w.children) {
      const KitWinInfo value = KitTest_Window(v);
      if (value.shown && value.kind == "TEXT" && value.rect.y0 == caption.rect.y0 && value.rect.x0 > caption.rect.x1) {
        return v;
      }
    }
  }
  for (WM_HWIN c : w.children) {
    if (const WM_HWIN found = FreeSpaceValue(c)) return found;
  }
  return 0;
}
void FixFreeSpace() {
  if (const WM_HWIN free = FreeSpaceValue(WM_GetDesktopWindow())) {
    TEXT_SetText(free, "12.34 GB");
    GUI_Exec();  // its repaint
  }
}

// Every shown text on the display fits its widget.
void ExpectTextsFit(const std::string& stop) {
  for (const std::string& o : KitTest_Overflows(WM_GetDesktopWindow())) ADD_FAILURE() << stop << ": " << o;
}
// Under ThreadSanitizer the tour is there for the threads behind the keys
// and the boxes; its pictures are the same ones the Release and ASan runs
// compare, and reading and comparing 600 k pixels a stop under the
// sanitizer cost as much as all the passes of the tour.
#if defined(__SANITIZE_THREAD__)
constexpr bool kComparePictures = false;
#else
constexpr bool kComparePictures = true;
#endif

// The whole display against tests/golden/tour_<stop>.png.
void ExpectPicture(const std::string& stop) {
  if (!kComparePictures) return;
  const std::string r = KitTest_ComparePng(KitTest_Capture(0, 0, LCD_XSIZE, LCD_YSIZE), "tour_" + stop, Fonts());
  if (r.rfind("skip:", 0) == 0) GTEST_SKIP() << r;
  EXPECT_EQ(r, "") << stop;
}
void Stop(const std::string& stop) {
  SCOPED_TRACE(stop);
  ExpectTextsFit(stop);
  FixFreeSpace();
  ExpectPicture(stop);
}

class ScreenTourTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { StartController(); }
  void SetUp() override { ASSERT_EQ(gStartFailure, "") << "start-up"; }

  // A message box the next key opens: the watcher checks it as a stop and
  // answers it with a key.
  static void BoxStop(int key, const std::string& stop, int answer) {
    const int before = gBoxesAnswered.load();
    {
      std::lock_guard<std::mutex> lock(gBoxMutex);
      gBoxStop = stop;
      gBoxAnswer = answer;
    }
    Key(key);
    // The box has closed by now; the watcher counts it once it sees that.
    EXPECT_TRUE(Test_WaitUntil([&] { return gBoxesAnswered.load() == before + 1; })) << stop << ": no message box";
    {
      std::lock_guard<std::mutex> lock(gBoxMutex);
      gBoxStop.clear();
    }
    // The box's own loop ran on in virtual time while the watcher looked.
    ClockPasses();
  }
};

// Each text a status field shows, written into the field itself: kept
// whole (its character limit) and drawn inside its frame.
void ExpectFieldFits(WM_HWIN field, const std::string& what, const std::string& text) {
  const KitWinInfo before = KitTest_Window(field);
  EDIT_SetText(field, text.c_str());
  const KitWinInfo info = KitTest_Window(field);
  EXPECT_EQ(info.text, text) << what << ": cut at the field's character limit";
  std::string why;
  EXPECT_TRUE(KitTest_TextFits(info, text, &why)) << what << ": " << why;
  EDIT_SetText(field, before.text.c_str());
}

TEST_F(ScreenTourTest, StatusAndSoftkeyTextsFitTheirFields) {
  auto texts = [](int first, int last) {
    std::vector<int> v;
    for (int n = first; n <= last; ++n) v.push_back(n);
    return v;
  };
  struct Field {
    int field;
    const char* what;
    std::vector<int> texts;
  };
  const Field fields[] = {
      {STATUS_MODE, "mode", texts(TEXT_MODE_FIRST, TEXT_MODE_FIRST + 11)},
      {STATUS_RUN, "run state", texts(TEXT_RUN_STATE_FIRST, TEXT_RUN_GUIDED_BACK)},
      {STATUS_TITLE, "title", texts(TEXT_SCREEN_TITLE_FIRST, TEXT_SCREEN_TITLE_FIRST + 5)},
      {STATUS_ACCESS, "access level", texts(TEXT_LEVEL_NONE, TEXT_LEVEL_NAME + ACCESS_TOP)},
  };
  for (const Field& f : fields) {
    for (int n : f.texts) {
      if (*Lang_Text(n) == '\0') continue;
      ExpectFieldFits(gStatusBar[static_cast<size_t>(f.field)], std::string(f.what) + " text " + std::to_string(n),
                      Lang_Text(n));
    }
  }
  // The clock with each digit in every place ("%4d/%02d/%02d %02d:%02d:%02d").
  for (char d = '0'; d <= '9'; ++d) {
    std::string clock = "0000/00/00 00:00:00";
    for (char& c : clock) c = c == '0' ? d : c;
    ExpectFieldFits(gStatusBar[STATUS_CLOCK], "clock", clock);
  }

  // Every label of every menu, both pages, at the softkeys' font and width
  // (the file manager's menu with both of its bases).
  const KitWinInfo key = KitTest_Window(gSoftkeyButtons[0]);
  std::vector<int> bases;
  for (const SoftkeyMenu& m : gSoftkeyMenus) bases.push_back(m.textBase);
  bases.push_back(324);
  bases.push_back(572);
  for (int base : bases) {
    for (int i = 0; i < SOFTKEY_CELLS; ++i) {
      std::string why;
      EXPECT_TRUE(KitTest_TextFits(key, Lang_Text(base + i), &why)) << "softkey text " << base + i << ": " << why;
    }
  }
}

// The tour: menu 0's screens, the production screen's two pages of menus
// and the pages they open, the file manager and editor, the parameter
// screen group by group, the ports, messages and system screens, and one
// pop-up of each kind. Every stop is a reviewed picture.
TEST_F(ScreenTourTest, EveryScreenFromTheSoftkeysLooksAsReviewed) {
  if (!kComparePictures) std::printf("pictures: compared in the Release and ASan runs, not under ThreadSanitizer\n");
  gWatching = true;
  std::thread watcher(WatchBoxes);
  ClockPasses();
  Stop("production");

  // Production, menu 1 page 0 and the menus its keys open.
  Key(KEY_SCREEN_MAIN);
  Stop("production_menu1");
  Soft(1);
  Stop("production_graphics");
  Soft(1);
  Soft(2);
  Stop("production_probe");
  BoxStop(Key_Soft(1), "popup_message_box", GUI_KEY_ESCAPE);  // single probe: asks first
  const char* const page0[] = {nullptr, nullptr, nullptr, "production_go_zero", "production_homing",
                               "production_set_zero", "production_start_line"};
  for (int k = 3; k <= 6; ++k) {
    Key(KEY_SCREEN_MAIN);
    Soft(k);
    Stop(page0[k]);
  }

  // Menu 1 page 1.
  const char* const page1[] = {nullptr, "production_io_keys", "production_work_coordinates", "production_mdi",
                               "production_centre", "production_history", "production_work_list"};
  for (int k = 1; k <= 6; ++k) {
    Key(KEY_SCREEN_MAIN);
    Key(KEY_SOFT_PAGE);
    if (k == 1) Stop("production_menu1_page1");
    Soft(k);
    Stop(page1[k]);
  }
  // The I/O key page's second key page and its page choice, the station
  // page, then the teach files.
  Key(KEY_SCREEN_MAIN);
  Key(KEY_SOFT_PAGE);
  Soft(1);
  Soft(2);
  Stop("production_io_keys2");
  Soft(3);
  Stop("popup_choice_pages");
  Key(GUI_KEY_DOWN);
  Key(GUI_KEY_ENTER);
  Stop("production_station");
  Soft(3);
  Key(GUI_KEY_DOWN);
  Key(GUI_KEY_DOWN);
  Key(GUI_KEY_ENTER);
  Stop("production_teach_files");
  // The teach program's steps, the instruction types, a drilling step
  // stored, and the page of the station pattern with arcs.
  Key(GUI_KEY_ENTER);
  Stop("production_teach_steps");
  Soft(1);
  Stop("popup_choice_teach_types");
  for (int i = 0; i < 7; ++i) Key(GUI_KEY_DOWN);
  Key(GUI_KEY_ENTER);
  Stop("popup_choice_teach_types2");
  Key(GUI_KEY_ENTER);
  Stop("production_teach_drilling");
  Soft(6);
  Stop("production_teach_steps_drilling");
  Soft(1);
  for (int i = 0; i < 7; ++i) Key(GUI_KEY_DOWN);
  Key(GUI_KEY_ENTER);
  Key(GUI_KEY_DOWN);
  Key(GUI_KEY_DOWN);
  Key(GUI_KEY_ENTER);
  Stop("production_teach_station_arcs");

  // The file manager, the sample opened in the editor, its line number
  // input and its teach-in panel, a file's new name.
  StampFileTimes();
  Key(KEY_SCREEN_FILES);
  Stop("files");
  Key(GUI_KEY_DOWN);
  Soft(3);
  Stop("popup_text_rename");
  Key(GUI_KEY_ESCAPE);
  Soft(1);
  Stop("files_editor");
  Soft(2);
  Stop("popup_number_line");
  Key(GUI_KEY_ESCAPE);
  Soft(6);
  Stop("files_editor_teach");
  Soft(6);
  BoxStop(GUI_KEY_ESCAPE, "popup_message_box_save", GUI_KEY_ESCAPE);
  Stop("files_after_editor");

  // The parameter screen: its group list, then each group from the first.
  Key(KEY_SCREEN_PARAMS);
  Stop("params");
  Soft(1);
  Stop("popup_choice_groups");
  Key(GUI_KEY_ESCAPE);
  for (int g = 1; g <= 15; ++g) {
    Key(GUI_KEY_RIGHT);
    Stop("params_group" + std::to_string(g));
  }
  Soft(2);
  Stop("popup_titled_text_goto");
  Key(GUI_KEY_ESCAPE);
  Key(KEY_SCREEN_PORTS);
  Stop("ports");
  Key(KEY_SCREEN_MESSAGES);
  Stop("messages");
  Key(KEY_SCREEN_SYSTEM);
  Stop("system");
  Soft(2);
  Stop("system_access_menu");
  Key(GUI_KEY_ESCAPE);
  Soft(4);
  Stop("system_system_menu");
  Key(GUI_KEY_ESCAPE);
  Soft(5);
  Stop("system_backup_menu");
  Key(GUI_KEY_ESCAPE);
  gWatching = false;
  watcher.join();
}

}  // namespace

// The controller's threads run until the process ends, as on the board: the
// test leaves without static destructors, which parked threads have used.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  LockstepClock_Freeze();
  PtyPorts_Shutdown();
  std::fflush(nullptr);
  std::_Exit(Test_ExitCode(result));
}
