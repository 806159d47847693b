// The I/O port screen (screen 3): the requests the key commands make of it.
#pragma once

inline constexpr int PORTS_SUB_ENTER = 5;
inline constexpr int PORTS_SUB_ACTION = 6;
inline constexpr int PORTS_SUB_FORCE_ON = 8;
inline constexpr int PORTS_SUB_FORCE_OFF = 9;
inline constexpr int PORTS_SUB_TOGGLE_POLARITY = 10;
// Request s of the screen, acted on in its next update (the arrows
// request 1..4). GUI thread.
void PortScr_SetSubState(int s);
void PortScr_Update();
// The input lamps, every main-loop pass while the screen is shown.
void PortScr_PollLamps();
