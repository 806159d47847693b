// Host stand-ins of the network carriers and the input devices, made in
// the sandbox by the host start-up (tests make their own).
#pragma once

// Carrier files sys/class/net/eth0/carrier "1" and wlan0/carrier "0", and an
// "iwconfig wlan0" reading of an interface that is not associated. 0 or -1.
int HostDevices_PrepareNetwork();

// dev/input/event1 as a FIFO that carries the host's native struct
// input_event records (an existing FIFO is kept). 0 or -1.
int HostDevices_PrepareCodeReader();

// dev/input/event3 as a FIFO of native struct input_event records: a USB
// keyboard that a viewer types into (input mode 1). 0 or -1.
int HostDevices_PrepareKeyboard();

// dev/input/mouse1 as a FIFO of raw 3-byte PS/2 packets. 0 or -1.
int HostDevices_PrepareMouse();

// dev/fb0 as a zero-filled file of one 1024 x 600 RGB565 frame (1,228,800
// bytes), which the display driver maps shared and a viewer can show. An
// existing file keeps its inode (a running viewer keeps its mapping) and is
// cleared. 0 or -1.
int HostDevices_PrepareFramebuffer();
