// Native input events of the Linux event devices, read apart from the key
// codes: the kernel's KEY_* macros would collide with the program's key codes
// (KEY_STOP, KEY_PAUSE), so only this file includes <linux/input.h>.
#pragma once

inline constexpr int INPUT_EV_KEY = 1;  // EV_KEY

struct InputEvent {
  int type;
  int code;
  int value;
};

// Reads one whole native event record (sizeof(struct input_event): 24 bytes
// on the 64-bit host). false on a short read or when none is waiting.
bool EventDevice_Read(int fd, InputEvent& out);
