// The message screen (screen 5): the requests the key commands make of it.
#pragma once

inline constexpr int MESSAGES_SUB_ENTER = 5;
// Request s of the screen, acted on in its next update (the arrows
// request 1..4). GUI thread.
void MsgScr_SetSubState(int s);
void MsgScr_Update();
