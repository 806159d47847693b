// Native input event records (see event_device.h).
#include "ui/event_device.h"

#include <linux/input.h>
#include <unistd.h>

// Turns a kernel input record into the program's own event struct, leaving out its timestamp.
static_assert(EV_KEY == INPUT_EV_KEY);

bool EventDevice_Read(int fd, InputEvent& out) {
  input_event ev{};
  // An error (-1) also fails this test, and out keeps its old value.
  if (::read(fd, &ev, sizeof ev) != static_cast<ssize_t>(sizeof ev)) return false;
  out = InputEvent{ev.type, ev.code, ev.value};
  return true;
}
