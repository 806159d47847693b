// Host stand-ins of the network carriers and the code reader device, made in
// the sandbox by the host launcher (tests make their own).
#pragma once

// Carrier files sys/class/net/eth0/carrier "1" and wlan0/carrier "0", and an
// "iwconfig wlan0" reading of an interface that is not associated. 0 or -1.
int HostDevices_PrepareNetwork();

// dev/input/event1 as a FIFO that carries the host's native struct
// input_event records (an existing FIFO is kept). 0 or -1.
int HostDevices_PrepareCodeReader();
