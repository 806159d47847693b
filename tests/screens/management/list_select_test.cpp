// The encoder count as a list's selection: follow with clamps that write the
// count back, steps clamped at both ends, nothing without rows or selection.
#include <gtest/gtest.h>

#include "core/motion/motion_device.h"
#include "platform/kit/LISTVIEW.h"
#include "screens/management/list_select.h"
#include "tests/fakes/call_log.h"
#include "tests/support/kit_session.h"

namespace {

// A list of ten rows and a second window that holds the focus, so that a test can tell when a call
// moves the focus to the list. The call log is cleared last, which keeps set-up calls out of the
// counts.
class ListSelTest : public KitSession {
 protected:
  void SetUp() override {
    KitSession::SetUp();
    list_ = LISTVIEW_CreateEx(0, 0, 300, 200, 0, WM_CF_SHOW, 0, 10);
    LISTVIEW_AddColumn(list_, 100, "name", 0);
    for (int i = 0; i < 10; ++i) LISTVIEW_AddRow(list_, nullptr);
    other_ = WM_CreateWindow(400, 0, 50, 50, WM_CF_SHOW, nullptr, 0);
    WM_SetFocus(other_);
    FakeCalls_Reset();
  }
  int CountWrites() const {
    int n = 0;
    for (const auto& c : gFakeCalls) n += c.name == "Io_SetEncoderCount" ? 1 : 0;
    return n;
  }
  WM_HWIN list_ = 0;
  WM_HWIN other_ = 0;
};

TEST_F(ListSelTest, FollowClampsAndWritesTheCountBackOnlyWhenClamped) {
  struct Case {
    int count, row, writes;
  };
  // Counts of -4 and 40 are clamped to rows 0 and 9 and written back once. Counts already in
  // range, both ends included, cause no write.
  for (const Case c : {Case{-4, 0, 1}, Case{40, 9, 1}, Case{5, 5, 0}, Case{0, 0, 0}, Case{9, 9, 0}}) {
    WM_SetFocus(other_);
    FakeCalls_Reset();
    gDriverEncoderCount = c.count;
    EXPECT_EQ(ListSel_Follow(list_, 10), c.row) << c.count;
    EXPECT_EQ(LISTVIEW_GetSel(list_), c.row) << c.count;
    EXPECT_EQ(gDriverEncoderCount.load(), c.row) << c.count;
    EXPECT_EQ(CountWrites(), c.writes) << c.count;
    EXPECT_TRUE(WM_HasFocus(list_)) << c.count;
  }
}

TEST_F(ListSelTest, StepClampsAtBothEndsAndWritesTheCount) {
  LISTVIEW_SetSel(list_, 5);
  struct Case {
    int delta, row;
  };
  // Each step starts from the row the last one left: 5 - 13 stops at 0, then 1, then 1 + 13 stops
  // at 9. The final delta is close to the smallest int, but 8 plus it still fits.
  for (const Case c : {Case{-13, 0}, Case{1, 1}, Case{13, 9}, Case{1, 9}, Case{-1, 8}, Case{-2147483647, 0}}) {
    WM_SetFocus(other_);
    EXPECT_EQ(ListSel_Step(list_, 10, c.delta), c.row) << c.delta;
    EXPECT_EQ(LISTVIEW_GetSel(list_), c.row);
    EXPECT_EQ(gDriverEncoderCount.load(), c.row);
    EXPECT_TRUE(WM_HasFocus(list_));
  }
}

TEST_F(ListSelTest, NothingWithoutRowsOrSelection) {
  // 7 would be a valid row, so a call that wrongly went ahead would select it or change the count.
  gDriverEncoderCount = 7;
  // The list still has its ten rows; the row count passed in decides.
  EXPECT_EQ(ListSel_Follow(list_, 0), -1);
  LISTVIEW_SetSel(list_, -1);
  EXPECT_EQ(ListSel_Step(list_, 10, 1), -1);
  EXPECT_EQ(ListSel_Step(list_, 0, 1), -1);
  EXPECT_EQ(LISTVIEW_GetSel(list_), -1);
  EXPECT_EQ(CountWrites(), 0);
  EXPECT_EQ(gDriverEncoderCount.load(), 7);
  EXPECT_FALSE(WM_HasFocus(list_));
}

}  // namespace
