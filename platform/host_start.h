// Host only: what the board has before the controller starts and what lives
// with the controller's process, made in the sandbox by the host `main` and
// by the batch runner. Path_SetRoot first.
#pragma once

// The sandbox's standard folders, the EEPROM file (an existing one keeps
// what the last run saved), the disk and mount tables of a machine without
// a USB disk when there are none (existing ones say which disks are
// plugged in and are kept), the network carriers, the FIFOs of the code reader, keyboard
// and mouse, the framebuffer file (cleared, same inode) and the two serial
// ports as pty pairs held open with their copier; then "/mnt/nand1-1"
// becomes the working folder, as the watchdog starts the controller there.
// False, with one printed line, when the folders or the working folder
// cannot be made; a device that cannot be made prints its own line and the
// controller runs without it.
bool HostStart_PrepareDevices();

// The simulated motion card in real time with its models (records, I/O,
// spindle, independent moves, panel), the viewer's panel channel, and the
// card's state for outside readers in SIM_CARD_STATE_PATH (card time, the
// host's monotonic time of the look, axis positions in pulses, status word,
// FIFO level; written when it changes and every 200 ms of card time). Kept:
// the card keeps its position counters and time across the process's end,
// as the board's card outlives `parse` (platform/sim_keep.h; the
// controller); Fresh: it starts at zero as after power-on (the batch runner,
// whose every run starts the machine anew).
enum class CardCounters { Kept, Fresh };
void HostStart_BootCard(CardCounters counters);
inline constexpr const char* SIM_CARD_STATE_PATH = "/sim/card";

// Whether the process asks for real-time scheduling (Thread_SetRealtimeAsked):
// on a development host only when its user asks, by `howToAsk` (the
// controller: CNC_REALTIME=1, which ./run --realtime sets and the watchdog
// passes on; the batch runner: its --realtime option). Not asked, one line
// printed says so and how to ask. Before the first thread starts.
void HostStart_AskRealtime(bool asked, const char* howToAsk);
// CNC_REALTIME=1 in the environment.
bool HostStart_RealtimeInEnvironment();
