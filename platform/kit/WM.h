// The window kit's window manager: windows in a tree under the desktop,
// messages, focus, Z order and the stored keys and pointer state. Every call
// takes the kit lock (free inside window procedures, which run under it);
// only GUI_StoreKeyMsg never does. Handles are validated: 0 is none, and a
// deleted window's handle makes every call do nothing.
#pragma once

#include <cstdint>

#include "platform/kit/GUI.h"
#include "platform/kit/kit_keys.h"  // GUI_KEY_*

using WM_HWIN = int;  // 0 = none

// Messages.
inline constexpr int WM_KEY = 14;          // Data.p: const WM_KEY_INFO*
inline constexpr int WM_PAINT = 15;        // Data.p: const GUI_RECT* (client coordinates)
inline constexpr int WM_INIT_DIALOG = 30;  // to a dialog's root once its rows exist
inline constexpr int WM_CREATE = 31;
inline constexpr int WM_DELETE = 32;
inline constexpr int WM_SET_FOCUS = 33;      // Data.v: 1 gained, 0 lost
inline constexpr int WM_NOTIFY_PARENT = 34;  // hWinSrc: the child; Data.v: the notification
inline constexpr int WM_NOTIFICATION_VALUE_CHANGED = 5;

// Create flags.
inline constexpr int WM_CF_HIDE = 0;
inline constexpr int WM_CF_SHOW = 2;
inline constexpr int WM_CF_MEMDEV = 4;  // recorded only: every window is composed off screen
inline constexpr int WM_CF_STAYONTOP = 8;

// "No colour": a transparent background.
inline constexpr GUI_COLOR GUI_INVALID_COLOR = 0x0FFFFFFF;

struct WM_KEY_INFO {
  int Key;
  int PressedCnt;  // 0 release, 1 press, 2 repeat
};

struct WM_MESSAGE {
  int MsgId = 0;
  WM_HWIN hWin = 0;
  WM_HWIN hWinSrc = 0;
  union {
    const void* p;
    int v;
  } Data{nullptr};
};

using WM_CALLBACK = void(WM_MESSAGE* msg);

// ---- Windows. Positions of a new window are relative to its parent's client
// area (parent 0: the desktop); sizes below 0 count as 0.
WM_HWIN WM_GetDesktopWindow();  // made by GUI_Init; the kit never paints it
WM_HWIN WM_CreateWindowAsChild(int x0, int y0, int xSize, int ySize, WM_HWIN hParent, int flags, WM_CALLBACK* cb,
                               int numExtraBytes);
WM_HWIN WM_CreateWindow(int x0, int y0, int xSize, int ySize, int flags, WM_CALLBACK* cb, int numExtraBytes);
// Deletes the window and its descendants (WM_DELETE to each, children first).
void WM_DeleteWindow(WM_HWIN h);
bool WM_IsWindow(WM_HWIN h);
WM_CALLBACK* WM_SetCallback(WM_HWIN h, WM_CALLBACK* cb);  // returns the old one
// ORed into the flags of every later creation; returns the old value.
int WM_SetCreateFlags(int flags);
// The default reaction: WM_KEY goes to the nearest ancestor with a callback,
// up to the desktop; other messages end here.
void WM_DefaultProc(WM_MESSAGE* msg);
// Sends msg to h's callback (msg->hWin := h); WM_DefaultProc when it has none.
void WM_SendMessage(WM_HWIN h, WM_MESSAGE* msg);

void WM_ShowWindow(WM_HWIN h);
void WM_HideWindow(WM_HWIN h);
bool WM_IsVisible(WM_HWIN h);  // shown together with every ancestor
void WM_MoveTo(WM_HWIN h, int x, int y);   // screen coordinates; children follow
void WM_MoveWindow(WM_HWIN h, int dx, int dy);
void WM_SetSize(WM_HWIN h, int xSize, int ySize);
int WM_GetWindowOrgX(WM_HWIN h);  // screen coordinates
int WM_GetWindowOrgY(WM_HWIN h);
int WM_GetWindowSizeX(WM_HWIN h);
int WM_GetWindowSizeY(WM_HWIN h);
WM_HWIN WM_GetParent(WM_HWIN h);
int WM_GetId(WM_HWIN h);
void WM_EnableWindow(WM_HWIN h);
void WM_DisableWindow(WM_HWIN h);
bool WM_IsEnabled(WM_HWIN h);
// Focus on any enabled window, shown or hidden: WM_SET_FOCUS to the old and
// the new window. 0 when focused (or already), 1 when refused.
int WM_SetFocus(WM_HWIN h);
WM_HWIN WM_GetFocussedWindow();
bool WM_HasFocus(WM_HWIN h);
// Marks the window's visible area for the next repaint (in GUI_Exec only).
void WM_InvalidateWindow(WM_HWIN h);
// First descendant with the id, depth first in creation order (ids repeat).
WM_HWIN WM_GetDialogItem(WM_HWIN h, int id);

// ---- Keys and pointer.
// Stores a key for the GUI thread's GUI_Exec (one per run). Any thread; never
// takes the kit lock and never blocks: an 8-entry lock-free queue. A repeat
// replaces the newest pending entry when that is a repeat of the same key;
// when full, a press or repeat is dropped (counted) and a release replaces
// the newest pending press or repeat, so no release is lost (in a queue of
// eight releases it folds into a pending release of the same key, else it
// is dropped and counted).
// pressed: 0 release, 1 press, 2 repeat.
void GUI_StoreKeyMsg(int key, int pressed);
inline constexpr int GUI_KEY_QUEUE_CAPACITY = 8;
long GUI_KeyDropped();  // keys dropped since start
// Keys stored and not yet taken by the GUI thread. Any thread.
int GUI_KeyPending();

struct GUI_PID_STATE {
  int x;
  int y;
  uint8_t Pressed;
};
// The pointer's state, stored under the kit lock; nothing reacts to it.
void GUI_MOUSE_StoreState(const GUI_PID_STATE* state);
void GUI_PID_GetState(GUI_PID_STATE* state);
