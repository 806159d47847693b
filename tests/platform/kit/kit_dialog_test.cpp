// Dialogs: table creation and placement, one WM_INIT_DIALOG, modal boxes on
// the GUI thread and on a worker that holds the kit lock, and a nested box
// that deletes the window whose key opened it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/kit/BUTTON.h"
#include "platform/kit/DIALOG.h"
#include "platform/kit/FRAMEWIN.h"
#include "platform/kit/KitTest.h"
#include "platform/kit/LISTBOX.h"
#include "platform/kit/TEXT.h"
#include "platform/kit/WINDOW.h"
#include "platform/kit/WM.h"
#include "tests/platform/kit/kit_wm_fixture.h"

namespace {

using KitDialogTest = KitWmTest;

// The message box's table as the pop-ups define it.
const GUI_WIDGET_CREATE_INFO kMessageBox[] = {
    {FRAMEWIN_CreateIndirect, "MESSAGE BOX", 2064, 60, 81, 360, 110, 0, 0},
    {TEXT_CreateIndirect, "", 2048, 0, 0, 1024, 30, 12, 0},
    {TEXT_CreateIndirect, "", 2049, 0, 30, 1024, 30, 12, 0},
    {TEXT_CreateIndirect, "", 2050, 0, 60, 1024, 30, 12, 0},
    {BUTTON_CreateIndirect, "OK", 1, 155, 60, 50, 20, 0, 0},
    {BUTTON_CreateIndirect, "OK", 2, 155, 60, 50, 20, 0, 0},
};

// The dialog callbacks are plain functions without a user pointer, so they report to the tests
// through globals, which each test resets first.
int gInits = 0;
WM_HWIN gInitRoot = 0;

// Counts the init message and remembers which window received it, then passes every message on to
// the default handling.
void CountInit(WM_MESSAGE* msg) {
  if (msg->MsgId == WM_INIT_DIALOG) {
    ++gInits;
    gInitRoot = msg->hWin;
  }
  WM_DefaultProc(msg);
}

TEST_F(KitDialogTest, TableBuildsRootAndChildrenInItsClientArea) {
  gInits = 0;
  const WM_HWIN root = GUI_CreateDialogBox(kMessageBox, 6, CountInit, 0, 0, 0);
  ASSERT_NE(root, 0);
  // One init message for the whole table, sent to the root and not once per row.
  EXPECT_EQ(gInits, 1);
  EXPECT_EQ(gInitRoot, root);
  const KitWinInfo frame = KitTest_Window(root);
  EXPECT_EQ(frame.kind, "FRAMEWIN");
  EXPECT_EQ(frame.rect.x0, 60);
  EXPECT_EQ(frame.rect.y0, 81);
  // Rectangles include their last pixel: 60 + 360 - 1 = 419 and 81 + 110 - 1 = 190.
  EXPECT_EQ(frame.rect.x1, 419);
  EXPECT_EQ(frame.rect.y1, 190);
  // Border 1, title = caption height + 4.
  EXPECT_EQ(frame.client.x0, 61);
  EXPECT_EQ(frame.client.y0, 82 + GUI_Font24_ASCII.ySize + 4);
  const KitWinInfo line2 = KitTest_Window(WM_GetDialogItem(root, 2049));
  EXPECT_EQ(line2.kind, "TEXT");
  EXPECT_EQ(line2.rect.x0, frame.client.x0);
  // Positions in the child rows count from the frame's client area, not from the screen or the
  // frame's outer corner.
  EXPECT_EQ(line2.rect.y0, frame.client.y0 + 30);
  EXPECT_EQ(line2.align, 12);
  const KitWinInfo ok = KitTest_Window(WM_GetDialogItem(root, 1));
  EXPECT_EQ(ok.kind, "BUTTON");
  EXPECT_EQ(ok.text, "OK");
  EXPECT_EQ(ok.rect.x0, frame.client.x0 + 155);
  EXPECT_EQ(ok.rect.y0, frame.client.y0 + 60);
  // Six rows make one frame and five children.
  EXPECT_EQ(frame.children.size(), 5u);
  // A table with a row that cannot be made leaves nothing behind.
  const GUI_WIDGET_CREATE_INFO broken[] = {kMessageBox[0], {nullptr, "", 1, 0, 0, 1, 1, 0, 0}};
  EXPECT_EQ(GUI_CreateDialogBox(broken, 2, CountInit, 0, 0, 0), 0);
  // The one child left on the desktop is the dialog built first; the frame of the broken table is
  // gone.
  EXPECT_EQ(KitTest_Window(WM_GetDesktopWindow()).children.size(), 1u);
  // A non-modal dialog ends by being deleted.
  GUI_EndDialog(WM_GetDialogItem(root, 2049), 0);
  EXPECT_FALSE(WM_IsWindow(root));
}

// Ends the dialog with 1 on the press of Enter. Key messages return here without the default
// handling, so nothing the box receives is passed on, which is what lets the tests expect an empty
// desktopKeys().
void EndOnEnter(WM_MESSAGE* msg) {
  if (msg->MsgId == WM_KEY) {
    const auto* k = static_cast<const WM_KEY_INFO*>(msg->Data.p);
    if (k->PressedCnt == 1 && k->Key == GUI_KEY_ENTER) GUI_EndDialog(msg->hWin, 1);
    return;
  }
  WM_DefaultProc(msg);
}

TEST_F(KitDialogTest, ModalBoxOnTheGuiThreadReturnsTheValueAndRestoresFocus) {
  const WM_HWIN list = LISTBOX_CreateEx(0, 0, 100, 100, 0, WM_CF_SHOW, 0, 5, nullptr);
  WM_SetFocus(list);
  int idles = 0;
  // The test thread is blocked inside GUI_ExecDialogBox, so the key has to come from the idle
  // hook; it is stored on the second idle round, when the box is already waiting.
  SetIdleHook([&idles] {
    if (++idles == 2) GUI_StoreKeyMsg(GUI_KEY_ENTER, 1);
  });
  EXPECT_EQ(GUI_ExecDialogBox(kMessageBox, 6, EndOnEnter, 0, 0, 0), 1);
  EXPECT_EQ(WM_GetFocussedWindow(), list);
  // The box has been removed and the list is again the desktop's one child.
  EXPECT_EQ(KitTest_Window(WM_GetDesktopWindow()).children, std::vector<WM_HWIN>{list});
  EXPECT_TRUE(desktopKeys().empty());
}

// Written by the box's callback and read by the test while a second thread is running, hence
// atomics. The offThread counters record messages delivered anywhere but on the GUI thread.
struct WorkerLog {
  std::atomic<bool> open{false};
  std::atomic<int> offThreadKeys{0};
  std::atomic<int> offThreadPaints{0};
  std::atomic<int> keys{0};
  std::atomic<int> paints{0};
} gWorkerLog;

// Records the message and the thread it arrived on, then lets EndOnEnter act on it, so Enter
// closes this box too.
void WorkerBoxProc(WM_MESSAGE* msg) {
  switch (msg->MsgId) {
    case WM_INIT_DIALOG:
      gWorkerLog.open = true;
      break;
    case WM_KEY:
      ++gWorkerLog.keys;
      if (!GUI_IsGuiThread()) ++gWorkerLog.offThreadKeys;
      break;
    case WM_PAINT:
      ++gWorkerLog.paints;
      if (!GUI_IsGuiThread()) ++gWorkerLog.offThreadPaints;
      break;
    default:
      break;
  }
  EndOnEnter(msg);
}

TEST_F(KitDialogTest, WorkerHoldingTheLockWaitsWhileTheGuiThreadServesItsBox) {
  gWorkerLog.open = false;
  gWorkerLog.offThreadKeys = 0;
  gWorkerLog.offThreadPaints = 0;
  gWorkerLog.keys = 0;
  gWorkerLog.paints = 0;
  SetIdleHook([] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
  const WM_HWIN list = LISTBOX_CreateEx(0, 0, 100, 100, 0, WM_CF_SHOW, 0, 5, nullptr);
  // -2 stands for "not returned yet"; the loop below runs until the box's result replaces it.
  std::atomic<int> result{-2};
  std::atomic<int> depthAfter{0};
  std::thread worker([&] {
    // Locked twice on purpose: after the box returns the depth must read 2 again, so that the two
    // unlocks below balance.
    GUI_Lock();
    GUI_Lock();
    result = GUI_ExecDialogBox(kMessageBox, 6, WorkerBoxProc, 0, 0, 0);
    depthAfter = GUI_LockDepth();
    GUI_Unlock();
    GUI_Unlock();
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  bool stored = false;
  while (result.load() == -2 && std::chrono::steady_clock::now() < deadline) {
    WM_SetFocus(list);  // the screen below keeps focusing its list
    // Enter is stored once, and not before the box has reported its init message; an earlier key
    // could go to the list, and a repeated one would break the count of 1.
    if (gWorkerLog.open && !stored) {
      GUI_StoreKeyMsg(GUI_KEY_ENTER, 1);
      stored = true;
    }
    // This thread is the GUI thread, and these calls deliver the keys and paints of the box the
    // worker is waiting for.
    GUI_Exec();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  worker.join();
  EXPECT_EQ(result.load(), 1);
  EXPECT_EQ(depthAfter.load(), 2);
  EXPECT_EQ(gWorkerLog.keys.load(), 1);
  // The number of repaints depends on timing, so just a lower bound is checked, while the key
  // count is exact.
  EXPECT_GE(gWorkerLog.paints.load(), 1);
  EXPECT_EQ(gWorkerLog.offThreadKeys.load(), 0);
  EXPECT_EQ(gWorkerLog.offThreadPaints.load(), 0);
  EXPECT_TRUE(desktopKeys().empty());
  GUI_Exec();
  EXPECT_EQ(KitTest_Window(WM_GetDesktopWindow()).children, std::vector<WM_HWIN>{list});
}

WM_HWIN gOpener = 0;
int gNestedResult = -2;

// On Enter deletes the window whose callback is still running further up the stack, then ends its
// own box with 3.
void NestedBoxProc(WM_MESSAGE* msg) {
  if (msg->MsgId == WM_KEY) {
    const auto* k = static_cast<const WM_KEY_INFO*>(msg->Data.p);
    if (k->PressedCnt == 1 && k->Key == GUI_KEY_ENTER) {
      WM_DeleteWindow(gOpener);
      GUI_EndDialog(msg->hWin, 3);
    }
    return;
  }
  WM_DefaultProc(msg);
}

// Runs a modal box from inside its own key message, so the box's whole life passes before the call
// returns.
void OpenerProc(WM_MESSAGE* msg) {
  if (msg->MsgId == WM_KEY) {
    const auto* k = static_cast<const WM_KEY_INFO*>(msg->Data.p);
    if (k->PressedCnt == 1 && k->Key == 'n') gNestedResult = GUI_ExecDialogBox(kMessageBox, 6, NestedBoxProc, 0, 0, 0);
  }
  WM_DefaultProc(msg);  // its window is gone by now
}

TEST_F(KitDialogTest, NestedBoxDeletingItsOpenerLeavesTheDeliverySound) {
  gNestedResult = -2;
  const WM_HWIN parent = WINDOW_CreateEx(0, 0, 300, 300, 0, WM_CF_SHOW, 0, 1, nullptr);
  gOpener = WINDOW_CreateEx(10, 10, 100, 100, parent, WM_CF_SHOW, 0, 2, OpenerProc);
  WM_SetFocus(gOpener);
  int idles = 0;
  SetIdleHook([&idles] {
    if (++idles == 1) GUI_StoreKeyMsg(GUI_KEY_ENTER, 1);
  });
  // This one call covers the full nesting: 'n' reaches the opener, the box opens, the idle hook
  // stores Enter, the opener is deleted and the box returns 3.
  Key('n');
  EXPECT_EQ(gNestedResult, 3);
  EXPECT_FALSE(WM_IsWindow(gOpener));
  // The focus cannot go back to the opener as it did to the list in the modal test, because that
  // window no longer exists.
  EXPECT_EQ(WM_GetFocussedWindow(), 0);
  EXPECT_TRUE(desktopKeys().empty());  // the opener's parent has no callback, the desktop none above it
  // With no window focused, a key must still be delivered, now to the desktop, where it is the
  // first one recorded.
  Key('z');
  ASSERT_EQ(desktopKeys().size(), 1u);
  EXPECT_EQ(KitTest_Window(parent).children.size(), 0u);
}

}  // namespace
