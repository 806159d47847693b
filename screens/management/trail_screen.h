// The trail teach screen (screen 4): the requests the key commands make of it.
#pragma once

inline constexpr int TRAIL_SUB_ENTER = 5;
// Request s of the screen, acted on in its next update (the arrows
// request 1..4). GUI thread.
void TrailScr_SetSubState(int s);
void TrailScr_Update();
