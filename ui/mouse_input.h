// The mouse input thread: three-byte PS/2 packets from "/dev/input/mouse1"
// move the kit's pointer and press with its left button. Input_StartMouseThread
// is declared in ui/input.h.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "platform/kit/WM.h"  // GUI_PID_STATE, GUI_MOUSE_StoreState

inline constexpr int MOUSE_PACKET_BYTES = 3;
inline constexpr int MOUSE_X_MAX = 479;
inline constexpr int MOUSE_Y_MAX = 319;

// The last packet read and its byte count (0 before the first read).
extern std::array<uint8_t, MOUSE_PACKET_BYTES> gMousePacket;
extern std::atomic<int> gMouseReadCount;

// Applies a packet of count bytes to the pointer: accepted (true) only with
// exactly 3 bytes, bit 3 of byte 0 set and the middle button up; x moves by
// byte 1, y against byte 2 (screen y grows downwards), both kept on the
// 480 x 320 area; the left button is bit 0.
bool Mouse_ApplyPacket(GUI_PID_STATE& pointer, const uint8_t* packet, int count);

// One step on the open device: waits until it is readable, reads a packet,
// and stores an accepted one in the kit, then Input_MouseHook. -1 when the
// wait fails ("selectfailure!" printed), else 0.
int Input_MouseStep(int fd, GUI_PID_STATE& pointer);

// Called after every accepted packet; nothing to do yet.
void Input_MouseHook();

// The thread body: opens the device ("... open failed" and the end when it
// cannot), then steps until a wait fails.
void* Input_MouseThread(void* unused);
