// Host stand-in for the board's two serial ports. Each port is a pty pair: the
// sandbox's dev/ttySP0 and dev/ttySP1 are symlinks to the slaves, so the
// controller's own open, termios, poll and write code runs unchanged, and the
// host keeps the masters, copying what the controller writes into a sandbox
// file per port ("/tmp/ttySP0.out", "/tmp/ttySP1.out").
//
// Pairs are made with posix_openpt/grantpt/unlockpt/ptsname_r (no libutil).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct PtyPair {
  int master = -1;        // the host's end; reads what the controller wrote
  std::string slavePath;  // "/dev/pts/N": what the controller opens
};

// Opens a new pair (master read-write, non-blocking, close-on-exec). 0, or -1
// with nothing left open.
int Pty_OpenPair(PtyPair& out);
void Pty_ClosePair(PtyPair& pair);

// Points the target path (mapped through Path_Map) at the pair's slave,
// replacing what was there. 0 or -1.
int Pty_LinkAt(const PtyPair& pair, std::string_view targetPath);

// Writes all bytes to a master (retrying short writes). 0 or -1.
int Pty_WriteAll(int fd, const void* data, size_t size);

// ---- host start-up ----------------------------------------------------------
inline constexpr int PTY_PORT_COUNT = 2;

// Sandbox preparation: makes both pairs, links dev/ttySP0 and dev/ttySP1, sets
// the slaves raw (a fresh pty echoes in cooked mode, which would show up as
// controller output) and starts the copier thread. 0, or -1 with nothing left
// running. Path_SetRoot must have been called.
int PtyPorts_Prepare();
// Stops the copier, closes the pairs. Safe to call when not prepared.
void PtyPorts_Shutdown();
// Master of port 0 or 1 (-1 when not prepared): a test or tool writes
// scanner lines here.
int PtyPorts_Master(int port);
// Sandbox file that collects what the controller wrote on the port.
std::string PtyPorts_OutputPath(int port);
