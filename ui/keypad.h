// The on-screen keypad: the legend of the panel's three typing layouts,
// shown at the right edge while a text input or the editor is open. The key
// thread maps the panel's keys by the same layout word gKeyShift.
#pragma once

#include <atomic>

#include "platform/kit/WM.h"

// 1 when the panel's keys come through the motion driver (set at start-up);
// Show and Hide do nothing while it is 0.
extern std::atomic<int> gKeypadPresent;
// The current layout 0, 1 or 2; GUI thread writes it, the key thread reads it.
extern std::atomic<int> gKeyShift;
// 1 while the program editor's side panel shows the axis positions (the
// panel's number block then jogs, see key_maps). The editor writes it on
// the GUI thread; the key thread reads it.
extern std::atomic<int> gEditorSidePanel;
extern WM_HWIN gKeypad;
// Items of the keypad: key k is KEYPAD_ID_KEY_0 + k; the layout hint.
inline constexpr int KEYPAD_ID_KEY_0 = 2080;
inline constexpr int KEYPAD_ID_HINT = 2079;

// Makes the keypad (gKeypad), hidden and disabled. Start-up, GUI thread.
WM_HWIN Keypad_Create();
void Keypad_Proc(WM_MESSAGE* msg);
// At (745, 45) with layout 0; does not take the focus.
void Keypad_Show();
// Hidden at (1024, 600), layout 0.
void Keypad_Hide();
// gKeyShift := 0 -> 1 -> 2 -> 0 and the buttons relabelled, shown or not.
// GUI thread.
void Keypad_NextLayout();
