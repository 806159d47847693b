// The window kit's OS port on POSIX threads: time of day in 1/1024 s, the
// delay that paces the main loop (one kit run, then a sleep), the kit mutex,
// and the start hook that starts the mouse and key input threads.
#pragma once

#include <cstdint>
#include <mutex>

// The kit's one lock: a plain mutex (no priority inheritance; the real-time
// threads never take it).
extern std::mutex gKitMutex;

// Registers the port below with the kit (GUI_SetOsPort) and points the edit
// widgets' encoder hook at Io_SetEncoderCount; before GUI_Init.
void KitPort_Register();

uint32_t GUI_X_GetTime();  // wall seconds x 1024 + microseconds / 1024, wrapping
void GUI_X_Delay(int n);   // GUI_Exec, then n x 100 us
void GUI_X_ExecIdle();     // 2 ms (the kit waits for a modal box)
void GUI_X_Lock();
void GUI_X_Unlock();
uintptr_t GUI_X_GetTaskId();
void GUI_X_Init();
void GUI_X_InitOS();  // prints "GUI_X_InitOS", starts the mouse thread, then the key thread
