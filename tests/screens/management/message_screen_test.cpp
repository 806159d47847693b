// Message screen on the window kit: rows from the ring in slot order, the
// newest selected on entry, colours by kind, the selection following the
// encoder count, a refill while another thread appends, and the look.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/machine/msg_ring.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "platform/fmt.h"
#include "platform/kit/GUI.h"
#include "platform/kit/KitTest.h"
#include "platform/kit/LISTVIEW.h"
#include "platform/kit/kit_font.h"
#include "screens/management/message_screen.h"
#include "tests/fakes/call_log.h"
#include "tests/support/kit_session.h"
#include "ui/app_main.h"

namespace {

// Runs the message screen's update directly, with the screen switch and other outside calls
// replaced by recording fakes. A test appends lines to the ring, requests a sub-state, runs passes
// and reads the list back from the kit.
class MessageScreenTest : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    FakeCalls_Reset();
    // The table points straight into texts_, whose elements never move. TearDown clears those
    // pointers because the array goes away with the fixture.
    for (int n = 0; n < 1000; ++n) {
      texts_[static_cast<size_t>(n)] = "T" + std::to_string(n);
      gLangTexts[static_cast<size_t>(n)].text = texts_[static_cast<size_t>(n)].data();
    }
    gMsgCount = 0;
    gMsgRing = {};
    App_SetClockText("2024/03/02 09:05:03");
    Msg_SetClockHook(App_CopyClockText);  // as start-up registers it
    gDriverEncoderCount = 0;
    MsgScr_ResetState();
    MsgScr_Create();
    WM_ShowWindow(MsgScr_Window());  // the screen switch is a fake here
  }
  void TearDown() override {
    for (auto& t : gLangTexts) t.text = nullptr;
    KitSession::TearDown();
  }

  static WM_HWIN List() { return WM_GetDialogItem(MsgScr_Window(), MSG_SCREEN_LIST_ID); }
  static KitWinInfo ListInfo() { return KitTest_Window(List()); }
  static void Append(int n, int kind = 0) {
    for (int i = 0; i < n; ++i) {
      // The running message count gives both the number in the text and the timed flag, so odd
      // messages are timed and even ones are not.
      const int m = gMsgCount.load();
      Msg_AppendMarked(m % 2, ("message " + std::to_string(m)).c_str(), kind);
    }
  }
  // A negative sub-state leaves the screen's own state alone, which makes it an ordinary idle
  // pass.
  static void Pass(int subState = -1) {
    if (subState >= 0) MsgScr_SetSubState(subState);
    MsgScr_Update();
  }
  // Entry takes two passes: the first fills the list and the second selects the newest row.
  static void Enter() {
    Pass(MESSAGES_SUB_ENTER);
    Pass();  // the first idle pass
  }

  std::array<std::string, 1000> texts_;
};

TEST_F(MessageScreenTest, EntryListsTheRingInSlotOrderAndSelectsTheNewest) {
  struct Case {
    int messages, rows, newest, selected;
    const char* row0;
  };
  // After 85 messages, number 80 has wrapped round into slot 0 and the newest, 84, is in slot 84 %
  // 80 = 4.
  const Case cases[] = {{0, 0, -1, -1, nullptr}, {1, 1, 0, 0, "message 0"}, {85, 80, 4, 4, "message 80"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.messages);
    gMsgCount = 0;
    Append(c.messages);
    FakeCalls_Reset();
    Pass(MESSAGES_SUB_ENTER);
    EXPECT_EQ(MsgScr_NewestSlot(), c.newest);
    EXPECT_EQ(FakeCalls_LastArgs("App_ShowScreen"), std::vector<double>{SCREEN_MESSAGES});
    EXPECT_EQ(MsgScr_SubState(), MESSAGES_SUB_IDLE);
    Pass();
    const KitWinInfo info = ListInfo();
    ASSERT_EQ(static_cast<int>(info.rows.size()), c.rows);
    EXPECT_EQ(info.values.at("sel"), c.selected);
    // An empty list selects -1, but the count stays at 0.
    EXPECT_EQ(gDriverEncoderCount.load(), std::max(c.selected, 0));
    EXPECT_TRUE(info.focused);
    if (c.row0 != nullptr) {
      EXPECT_EQ(info.rows[0][1], c.row0);
    }
  }
  // Timed lines carry the clock, the others the untimed source text.
  EXPECT_EQ(ListInfo().rows[0][0], "T61");          // message 80: untimed
  // The last case left 85 messages in the ring, so row 1 holds message 81, which is odd and
  // therefore timed.
  EXPECT_EQ(ListInfo().rows[1][0], "2024/03/02 09:05:03");
}

TEST_F(MessageScreenTest, KindsColourOnlyUnselectedRows) {
  Append(1, 1);
  Append(1, 2);
  Append(1, 0);
  Append(1, 1);  // newest: selected on entry
  Enter();
  ASSERT_EQ(ListInfo().values.at("sel"), 3);
  GUI_Exec();
  const int top = 46 + 30 + 1;
  const int rowH = FontGb24.ySize;
  // Samples the row at half its height near the left edge, clear of the text, to get the
  // background colour.
  auto at = [&](int row) { return FrameIndex(3, top + row * rowH + rowH / 2); };
  EXPECT_EQ(at(0), LCD_Color2Index(GUI_RED));
  EXPECT_EQ(at(1), LCD_Color2Index(GUI_YELLOW));
  EXPECT_EQ(at(2), LCD_Color2Index(GUI_BLACK));
  EXPECT_NE(at(3), LCD_Color2Index(GUI_RED));
  // Text colours: white on red, black on yellow.
  auto inks = [&](int row) {
    std::set<int> seen;
    for (int y = top + row * rowH + 1; y < top + (row + 1) * rowH - 2; ++y)
      for (int x = 272; x < 500; ++x) seen.insert(FrameIndex(x, y));
    return seen;
  };
  EXPECT_EQ(inks(0), (std::set<int>{LCD_Color2Index(GUI_RED), LCD_Color2Index(GUI_WHITE)}));
  EXPECT_EQ(inks(1), (std::set<int>{LCD_Color2Index(GUI_YELLOW), LCD_Color2Index(GUI_BLACK)}));
}

TEST_F(MessageScreenTest, EncoderKeysAndAFrozenSelection) {
  Append(10);
  Enter();
  EXPECT_EQ(ListInfo().values.at("sel"), 9);
  struct Step {
    int subState;  // -1: the idle pass
    int encoder;   // count before the pass, -1: unchanged
    int sel, count;
  };
  // The steps build on each other from row 9. While frozen at row 1 the count may run to 7; Down
  // then goes to row 2 and writes 2 back as the count.
  const Step steps[] = {
      {-1, 3, 3, 3},
      {-1, 40, 9, 9},                    // clamped, the count corrected
      {-1, -4, 0, 0},
      {MESSAGES_SUB_UP, -1, 0, 0},       // no row above
      {MESSAGES_SUB_DOWN, -1, 1, 1},
      {1, 5, 1, 5},                      // Left: the encoder no longer moves it
      {-1, 7, 1, 7},
      {MESSAGES_SUB_DOWN, -1, 2, 2},     // until Down
      {-1, 6, 6, 6},
  };
  int i = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(i++);
    if (s.encoder != -1) gDriverEncoderCount = s.encoder;
    // Left needs a second pass: the first handles the key, and the next idle pass is where the
    // encoder would move the row if it were not frozen.
    if (s.subState == 1) {
      MsgScr_SetSubState(1);
      Pass();
      Pass();
    } else {
      Pass(s.subState);
    }
    EXPECT_EQ(ListInfo().values.at("sel"), s.sel);
    EXPECT_EQ(gDriverEncoderCount.load(), s.count);
  }
}

TEST_F(MessageScreenTest, RefillWhileAnotherThreadAppendsShowsOnlyWholeLines) {
  std::set<std::string> appended;
  // The lines differ in number and in length, from 0 to 89 added characters, so a row mixed from
  // two of them would not be found in this set.
  for (int i = 0; i < 1000; ++i) appended.insert("line " + std::to_string(i) + std::string(static_cast<size_t>(i % 90), 'x'));
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 1000; ++i)
      Msg_Append(0, ("line " + std::to_string(i) + std::string(static_cast<size_t>(i % 90), 'x')).c_str());
    done = true;
  });
  int entries = 0;
  // At least three refills are made, even if the writer finishes early.
  while (!done.load() || entries < 3) {
    Pass(MESSAGES_SUB_ENTER);
    for (const auto& row : ListInfo().rows) ASSERT_TRUE(appended.count(row[1])) << row[1];
    ++entries;
  }
  writer.join();
  Pass(MESSAGES_SUB_ENTER);
  EXPECT_EQ(ListInfo().rows.size(), 80u);
  EXPECT_EQ(MsgScr_NewestSlot(), 999 % 80);
}

TEST_F(MessageScreenTest, TwelveMessagesOfThreeKindsLookAsReviewed) {
  // Kinds cycle through 0, 1 and 2, and kind 2 is untimed. The clock text is set by hand for each
  // message, so the picture does not depend on the real time.
  for (int i = 0; i < 12; ++i) {
    App_SetClockText(Fmt_Checked("2024/03/02 09:%02d:00", i).c_str());
    Msg_AppendMarked(i % 3 != 2, Fmt_Checked("Message %d of kind %d", i, i % 3).c_str(), i % 3);
  }
  gDriverEncoderCount = 0;
  Enter();
  GUI_Exec();
  const std::string fonts = KitTest_FontFingerprint({&FontGb24});
  const std::string r = KitTest_ComparePng(KitTest_Capture(0, 46, 1024, 509), "message_screen", fonts);
  // A result starting with "skip:" means that no comparison was made, so the test is skipped
  // instead of failing.
  if (r.rfind("skip:", 0) == 0) GTEST_SKIP() << r;
  EXPECT_EQ(r, "");
}

}  // namespace
