// Window manager: key routing and focus, handles of deleted windows, Z order
// and the composed repaint (paint counts, hidden subtrees, the desktop left
// alone, nothing drawn outside GUI_Exec, the overlap golden).
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "platform/kit/EDIT.h"
#include "platform/kit/GUI.h"
#include "platform/kit/KitTest.h"
#include "platform/kit/TEXT.h"
#include "platform/kit/WINDOW.h"
#include "platform/kit/WM.h"
#include "tests/platform/kit/kit_wm_fixture.h"

namespace {

using KitWmRouting = KitWmTest;
using KitWmRepaint = KitWmTest;

std::vector<std::pair<WM_HWIN, int>> gFocusMsgs;

void FocusRecorder(WM_MESSAGE* msg) {
  if (msg->MsgId == WM_SET_FOCUS) gFocusMsgs.emplace_back(msg->hWin, msg->Data.v);
  WM_DefaultProc(msg);
}

TEST_F(KitWmRouting, KeysGoToTheFocusedWindowElseTheDesktop) {
  const WM_HWIN win = WINDOW_CreateEx(10, 10, 200, 100, 0, WM_CF_SHOW, 0, 1, nullptr);
  const WM_HWIN child = WINDOW_CreateEx(5, 5, 50, 20, win, WM_CF_SHOW, 0, 2, nullptr);
  Tap('x');
  ASSERT_EQ(desktopKeys().size(), 2u);
  EXPECT_EQ(desktopKeys()[0], (KeyRecord{'x', 1, WM_GetDesktopWindow()}));
  // A focused window without a callback passes the key up to the desktop.
  ASSERT_EQ(WM_SetFocus(child), 0);
  Tap('y');
  ASSERT_EQ(desktopKeys().size(), 4u);
  EXPECT_EQ(desktopKeys()[2], (KeyRecord{'y', 1, child}));
  EXPECT_EQ(desktopKeys()[3], (KeyRecord{'y', 0, child}));
}

TEST_F(KitWmRouting, FocusRulesAndDeletedHandles) {
  gFocusMsgs.clear();
  const WM_HWIN win = WINDOW_CreateEx(10, 10, 200, 100, 0, WM_CF_SHOW, 0, 1, FocusRecorder);
  const WM_HWIN a = WINDOW_CreateEx(0, 0, 50, 20, win, WM_CF_SHOW, 0, 2, FocusRecorder);
  const WM_HWIN hidden = WINDOW_CreateEx(0, 30, 50, 20, win, 0, 0, 3, FocusRecorder);
  // Hidden windows take the focus; disabled ones refuse it.
  EXPECT_EQ(WM_SetFocus(hidden), 0);
  EXPECT_EQ(WM_SetFocus(a), 0);
  EXPECT_EQ(WM_SetFocus(a), 0);  // unchanged: no messages
  EXPECT_EQ(gFocusMsgs, (std::vector<std::pair<WM_HWIN, int>>{{hidden, 1}, {hidden, 0}, {a, 1}}));
  WM_DisableWindow(hidden);
  EXPECT_EQ(WM_SetFocus(hidden), 1);
  EXPECT_EQ(WM_GetFocussedWindow(), a);
  // Deleting the focused window's parent clears the focus; keys reach the desktop.
  WM_DeleteWindow(win);
  EXPECT_EQ(WM_GetFocussedWindow(), 0);
  EXPECT_FALSE(WM_IsWindow(a));
  Tap('k');
  ASSERT_EQ(desktopKeys().size(), 2u);
  EXPECT_EQ(desktopKeys()[0].src, WM_GetDesktopWindow());
  // Every call on a deleted handle does nothing.
  for (WM_HWIN h : {win, a, hidden, 0}) {
    WM_ShowWindow(h);
    WM_HideWindow(h);
    WM_MoveTo(h, 1, 1);
    WM_SetSize(h, 5, 5);
    WM_InvalidateWindow(h);
    WM_EnableWindow(h);
    EXPECT_EQ(WM_SetFocus(h), 1);
    EXPECT_EQ(WM_SetCallback(h, nullptr), nullptr);
    EXPECT_EQ(WM_GetDialogItem(h, 2), 0);
    WINDOW_SetBkColor(h, GUI_RED);
    WM_DeleteWindow(h);
    EXPECT_FALSE(KitTest_Window(h).valid);
  }
  EXPECT_EQ(GUI_Exec(), 0);
}

void SelfDeleting(WM_MESSAGE* msg) {
  if (msg->MsgId == WM_KEY) {
    WM_DeleteWindow(WM_GetParent(msg->hWin));
    WM_DefaultProc(msg);  // the record must still be sound here
  }
}

TEST_F(KitWmRouting, HandlerDeletingItsOwnTreeLeavesTheDeliverySound) {
  const WM_HWIN win = WINDOW_CreateEx(0, 0, 100, 100, 0, WM_CF_SHOW, 0, 1, nullptr);
  const WM_HWIN child = WINDOW_CreateEx(0, 0, 10, 10, win, WM_CF_SHOW, 0, 2, SelfDeleting);
  WM_SetFocus(child);
  Key('q');
  EXPECT_FALSE(WM_IsWindow(child));
  EXPECT_FALSE(WM_IsWindow(win));
  EXPECT_TRUE(desktopKeys().empty());  // its parent went first, so nothing was above it
  Key('r');
  ASSERT_EQ(desktopKeys().size(), 1u);
}

TEST_F(KitWmRouting, DialogItemIsTheFirstInCreationOrderDepthFirst) {
  const WM_HWIN root = WINDOW_CreateEx(0, 0, 300, 300, 0, WM_CF_SHOW, 0, 1, nullptr);
  const WM_HWIN first = WINDOW_CreateEx(0, 0, 100, 100, root, WM_CF_SHOW, 0, 7, nullptr);
  const WM_HWIN grandchild = WINDOW_CreateEx(0, 0, 10, 10, first, WM_CF_SHOW, 0, 2048, nullptr);
  const WM_HWIN later = WINDOW_CreateEx(0, 100, 100, 100, root, WM_CF_SHOW | WM_CF_STAYONTOP, 0, 2048, nullptr);
  const WM_HWIN last = WINDOW_CreateEx(0, 200, 100, 100, root, WM_CF_SHOW, 0, 9, nullptr);
  EXPECT_EQ(WM_GetDialogItem(root, 2048), grandchild);
  EXPECT_EQ(WM_GetDialogItem(root, 9), last);
  EXPECT_EQ(WM_GetDialogItem(root, 5), 0);
  // Z order: creation order, the stay-on-top sibling above all others.
  EXPECT_EQ(KitTest_Window(root).children, (std::vector<WM_HWIN>{first, last, later}));
  WM_DeleteWindow(first);
  EXPECT_EQ(WM_GetDialogItem(root, 2048), later);
}

TEST_F(KitWmRouting, CreateFlagsAndMovesCarryToChildren) {
  EXPECT_EQ(WM_SetCreateFlags(WM_CF_MEMDEV), 0);
  const WM_HWIN parent = WINDOW_CreateEx(100, 50, 200, 200, 0, WM_CF_SHOW, 0, 1, nullptr);
  const WM_HWIN child = WINDOW_CreateEx(10, 20, 30, 30, parent, WM_CF_SHOW, 0, 2, nullptr);
  EXPECT_EQ(WM_SetCreateFlags(0), WM_CF_MEMDEV);
  EXPECT_EQ(KitTest_Window(child).flags, WM_CF_SHOW | WM_CF_MEMDEV);
  EXPECT_EQ(WM_GetWindowOrgX(child), 110);
  EXPECT_EQ(WM_GetWindowOrgY(child), 70);
  WM_MoveTo(parent, 500, 300);  // screen coordinates
  EXPECT_EQ(WM_GetWindowOrgX(child), 510);
  EXPECT_EQ(WM_GetWindowOrgY(child), 320);
  WM_SetSize(parent, 20, 25);
  EXPECT_EQ(WM_GetWindowSizeX(parent), 20);
  EXPECT_EQ(WM_GetWindowSizeY(parent), 25);
  EXPECT_EQ(WM_GetWindowSizeX(child), 30);
}

// ---- Repaint.

TEST_F(KitWmRepaint, InvalidatingOneWindowRepaintsOnlyThoseTouchingIt) {
  const WM_HWIN a = WINDOW_CreateEx(0, 0, 100, 100, 0, WM_CF_SHOW, 0, 1, nullptr);
  const WM_HWIN b = WINDOW_CreateEx(50, 50, 100, 100, 0, WM_CF_SHOW, 0, 2, nullptr);
  const WM_HWIN c = WINDOW_CreateEx(300, 300, 100, 100, 0, WM_CF_SHOW, 0, 3, nullptr);
  GUI_Exec();
  const long pa = KitTest_Window(a).paintCount;
  const long pb = KitTest_Window(b).paintCount;
  const long pc = KitTest_Window(c).paintCount;
  EXPECT_GE(pa, 1);
  WM_InvalidateWindow(a);
  WM_InvalidateWindow(a);  // one rectangle
  GUI_Exec();
  EXPECT_EQ(KitTest_Window(a).paintCount, pa + 1);
  EXPECT_EQ(KitTest_Window(b).paintCount, pb + 1);
  EXPECT_EQ(KitTest_Window(c).paintCount, pc);
  GUI_Exec();
  EXPECT_EQ(KitTest_Window(a).paintCount, pa + 1);
}

// The screens write their texts every pass: a setter that changes nothing
// repaints nothing, one that changes what is drawn repaints the widget.
TEST_F(KitWmRepaint, SettersRepaintOnlyWhatTheyChange) {
  const WM_HWIN text = TEXT_CreateEx(10, 10, 100, 20, 0, WM_CF_SHOW, GUI_TA_LEFT, 1, "12.500");
  const WM_HWIN edit = EDIT_CreateEx(10, 40, 100, 20, 0, WM_CF_SHOW, 0, 2, 20);
  EDIT_SetText(edit, "Idle");
  GUI_Exec();
  const auto paints = [&] { return std::pair{KitTest_Window(text).paintCount, KitTest_Window(edit).paintCount}; };
  const auto before = paints();
  TEXT_SetText(text, "12.500");
  TEXT_SetTextColor(text, GUI_BLACK);
  EDIT_SetText(edit, "Idle");
  EDIT_SetBkColor(edit, EDIT_CI_ENABLED, GUI_WHITE);
  GUI_Exec();
  EXPECT_EQ(paints(), before);
  const struct {
    const char* what;
    std::function<void()> set;
    bool textPainted, editPainted;
  } kCases[] = {
      {"text", [&] { TEXT_SetText(text, "12.501"); }, true, false},
      {"text colour", [&] { TEXT_SetTextColor(text, GUI_RED); }, true, false},
      {"text background", [&] { TEXT_SetBkColor(text, GUI_BLUE); }, true, false},
      {"edit text", [&] { EDIT_SetText(edit, "Run"); }, false, true},
      {"edit colour", [&] { EDIT_SetTextColor(edit, EDIT_CI_ENABLED, GUI_RED); }, false, true},
      {"edit cursor", [&] { EDIT_SetCursorAtChar(edit, 1); }, false, true},
  };
  for (const auto& c : kCases) {
    const auto was = paints();
    c.set();
    GUI_Exec();
    const auto now = paints();
    EXPECT_EQ(now.first > was.first, c.textPainted) << c.what;
    EXPECT_EQ(now.second > was.second, c.editPainted) << c.what;
  }
}

TEST_F(KitWmRepaint, HiddenSubtreesNeverPaintAndNothingChangesOutsideExec) {
  const WM_HWIN parent = WINDOW_CreateEx(0, 0, 200, 200, 0, 0, 0, 1, nullptr);
  const WM_HWIN child = WINDOW_CreateEx(10, 10, 50, 50, parent, WM_CF_SHOW, 0, 2, nullptr);
  WINDOW_SetBkColor(child, GUI_RED);
  GUI_Exec();
  EXPECT_EQ(KitTest_Window(parent).paintCount, 0);
  EXPECT_EQ(KitTest_Window(child).paintCount, 0);
  EXPECT_EQ(FrameIndex(20, 20), 0);
  WM_ShowWindow(parent);
  WINDOW_SetBkColor(parent, GUI_BLUE);
  EXPECT_EQ(FrameIndex(20, 20), 0);  // setters only invalidate
  GUI_Exec();
  EXPECT_EQ(FrameIndex(20, 20), LCD_Color2Index(GUI_RED));
  EXPECT_EQ(FrameIndex(100, 100), LCD_Color2Index(GUI_BLUE));
  WM_HideWindow(parent);
  EXPECT_EQ(FrameIndex(20, 20), LCD_Color2Index(GUI_RED));
  GUI_Exec();
  // The desktop is never painted: what lay under the window stays as it was
  // last composed, and a direct fill on the desktop survives later repaints.
  GUI_SetColor(GUI_GREEN);
  GUI_FillRect(500, 500, 520, 520);
  const WM_HWIN over = WINDOW_CreateEx(510, 510, 100, 50, 0, WM_CF_SHOW, 0, 3, nullptr);
  GUI_Exec();
  WM_MoveTo(over, 700, 400);
  GUI_Exec();
  EXPECT_EQ(FrameIndex(505, 505), LCD_Color2Index(GUI_GREEN));
  EXPECT_EQ(FrameIndex(705, 405), LCD_Color2Index(0xC0C0C0));
}

void CrossPaint(WM_MESSAGE* msg) {
  if (msg->MsgId != WM_PAINT) return;
  // Client coordinates: a cross over the whole window and its id.
  const int w = WM_GetWindowSizeX(msg->hWin);
  const int h = WM_GetWindowSizeY(msg->hWin);
  GUI_SetColor(GUI_BLACK);
  GUI_DrawLine(0, 0, w - 1, h - 1);
  GUI_DrawLine(w - 1, 0, 0, h - 1);
  GUI_SetFont(&KitTestFont8x16);
  GUI_SetTextAlign(GUI_TA_LEFT | GUI_TA_TOP);
  GUI_SetDrawMode(GUI_DRAWMODE_TRANS);
  GUI_DispStringAt(WM_GetId(msg->hWin) == 4 ? "moved" : "window", 4, 4);
}

TEST_F(KitWmRepaint, OverlapSceneMatchesGolden) {
  GUI_SetBkColor(0x303030);
  GUI_Clear();  // start-up's direct fill of the desktop
  const WM_HWIN a = WINDOW_CreateEx(100, 100, 300, 200, 0, WM_CF_SHOW, 0, 1, CrossPaint);
  const WM_HWIN b = WINDOW_CreateEx(250, 180, 300, 200, 0, WM_CF_SHOW, 0, 2, CrossPaint);
  const WM_HWIN c = WINDOW_CreateEx(400, 260, 300, 200, 0, WM_CF_SHOW, 0, 3, CrossPaint);
  WINDOW_SetBkColor(a, 0x4040FF);
  WINDOW_SetBkColor(b, 0x40FF40);
  WINDOW_SetBkColor(c, 0xFF4040);
  // A child reaching out of its parent is cut at the parent's edge.
  const WM_HWIN child = WINDOW_CreateEx(250, 150, 100, 100, c, WM_CF_SHOW, 0, 5, nullptr);
  WINDOW_SetBkColor(child, GUI_YELLOW);
  // The bar is made first but stays above its later siblings.
  const WM_HWIN bar = WINDOW_CreateEx(0, 200, 1024, 40, 0, WM_CF_SHOW | WM_CF_STAYONTOP, 0, 6, nullptr);
  WINDOW_SetBkColor(bar, GUI_BLACK);
  const WM_HWIN moved = WINDOW_CreateEx(20, 20, 200, 120, 0, WM_CF_SHOW, 0, 4, CrossPaint);
  WINDOW_SetBkColor(moved, GUI_WHITE);
  GUI_Exec();
  WM_MoveTo(moved, 700, 380);  // uncovers the desktop fill it lay on
  WM_SetFocus(b);              // focus does not raise
  WM_InvalidateWindow(a);
  GUI_Exec();
  // The desktop is never painted: its fill stays, and so does what the moved
  // window left where nothing else lies.
  EXPECT_EQ(FrameIndex(5, 5), LCD_Color2Index(0x303030));
  EXPECT_EQ(FrameIndex(50, 50), LCD_Color2Index(GUI_WHITE));
  EXPECT_EQ(FrameIndex(200, 220), 0);  // the bar over window a
  EXPECT_EQ(KitTest_ComparePng(KitTest_Capture(0, 0, LCD_XSIZE, LCD_YSIZE), "kit_overlap",
                               KitTest_FontFingerprint({&KitTestFont8x16})),
            "");
  (void)child;
  (void)bar;
}

}  // namespace
