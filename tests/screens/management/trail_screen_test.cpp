// Trail-teach window: built hidden, its motion kinds in the program's
// double-byte encoding, and only the entry request acting.
#include <gtest/gtest.h>

#include <iconv.h>

#include <string>
#include <vector>

#include "platform/kit/KitTest.h"
#include "screens/management/trail_screen.h"
#include "tests/fakes/call_log.h"
#include "tests/support/kit_session.h"
#include "ui/app_main.h"

namespace {

// The GB2312 bytes of a UTF-8 text, as the C library converts them.
std::string Gb2312(const std::string& utf8) {
  iconv_t cd = iconv_open("GB2312", "UTF-8");
  // The markers hold plain ASCII that none of the expected labels contain, so a missing converter
  // or a failed conversion shows up as a readable mismatch.
  if (cd == reinterpret_cast<iconv_t>(-1)) return "(no converter)";
  std::string in = utf8;
  // GB2312 needs at most two bytes a character, so twice the UTF-8 length cannot run out of room.
  std::string out(in.size() * 2 + 4, '\0');
  char* ip = in.data();
  char* op = out.data();
  size_t il = in.size();
  size_t ol = out.size();
  const size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return "(not converted)";
  // iconv counts ol down as it writes, so the size less ol is the length produced. "M指令" is 7
  // bytes in UTF-8 and gets an 18-byte buffer; 5 bytes are written, ol ends at 13 and the text is
  // cut to 5.
  out.resize(out.size() - ol);
  return out;
}

class TrailScreenTest : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    FakeCalls_Reset();
    // The screen's state outlives a single test, so it is reset before each window is created.
    TrailScr_ResetState();
    TrailScr_Create();
  }
};

TEST_F(TrailScreenTest, BuiltHiddenWithTheEightMotionKinds) {
  const KitWinInfo root = KitTest_Window(TrailScr_Window());
  ASSERT_TRUE(root.valid);
  EXPECT_FALSE(root.visible);
  EXPECT_EQ(root.rect.x0, 0);
  EXPECT_EQ(root.rect.y0, 21);
  EXPECT_EQ(root.children.size(), 35u);
  const std::vector<std::string> kinds = {"直线运动", "快速运动", "顺圆运动", "逆圆运动",
                                          "循环体头", "循环体尾", "M指令",    "暂停指令"};
  const KitWinInfo list = KitTest_Window(WM_GetDialogItem(TrailScr_Window(), TRAIL_KIND_LIST_ID));
  ASSERT_EQ(list.rows.size(), kinds.size());
  for (size_t i = 0; i < kinds.size(); ++i) EXPECT_EQ(list.rows[i][0], Gb2312(kinds[i])) << i;
  EXPECT_EQ(KitTest_Window(WM_GetDialogItem(TrailScr_Window(), 2103)).text, Gb2312("输入>"));
  EXPECT_EQ(KitTest_Window(WM_GetDialogItem(TrailScr_Window(), 2061)).text, Gb2312("输入信息7:"));
}

TEST_F(TrailScreenTest, OnlyTheEntryRequestActs) {
  // The count is read once after all four states, so a call made in any of them would fail the
  // check.
  for (int s = 1; s <= 4; ++s) {
    TrailScr_SetSubState(s);
    TrailScr_Update();
  }
  EXPECT_EQ(FakeCalls_Count("App_ShowScreen"), 0);
  TrailScr_SetSubState(TRAIL_SUB_ENTER);
  TrailScr_Update();
  EXPECT_EQ(FakeCalls_LastArgs("App_ShowScreen"), std::vector<double>{SCREEN_TRAIL});
  // The update consumes the request by putting the substate back to 0, which is why the further
  // update below leaves the count at 1.
  EXPECT_EQ(TrailScr_SubState(), 0);
  TrailScr_Update();
  EXPECT_EQ(FakeCalls_Count("App_ShowScreen"), 1);
}

}  // namespace
