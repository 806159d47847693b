// The board's two serial ports: raw opening at the speeds of parameters 266
// and 267, raw reads and writes, a general termios set-up, and the receiver
// that turns scanner bursts on the first port into text lines for the screens.
#pragma once

#include <termios.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/machine/param_numbers.h"

inline constexpr int SERIAL_LINE_SIZE = 256;        // 255 characters and a terminator
inline constexpr int SERIAL_SPEED_DEFAULT_INDEX = 2;  // 9600 baud
inline constexpr int64_t SERIAL_LINE_GAP_US = 50'000;  // silence that ends a line

// Descriptors of "/dev/ttySP0" and "/dev/ttySP1"; -1 while not open. Set once
// at start-up, then read by the receiver thread and the program-run thread.
extern std::atomic<int> gSerialFd0;
extern std::atomic<int> gSerialFd1;

// The last complete line of the first port and its hand-over flag. The
// receiver writes gSerialLine only while the flag is 0 and then stores 1 with
// release; the consumer loads the flag with acquire, reads the line and
// stores 0.
extern char gSerialLine[SERIAL_LINE_SIZE];
extern std::atomic<int> gSerialLineReady;

// Test-only: makes Serial_LineReceiverThread return so a test can join it.
// Nothing in the controller sets it (the receiver runs for the process' life).
extern std::atomic<int> gSerialReceiverStop;

// ---- opening ----------------------------------------------------------------
int Serial_OpenSP0();  // parameter 266 -> gSerialFd0; descriptor or -1
int Serial_OpenSP1();  // parameter 267 -> gSerialFd1; descriptor or -1
// Opens a target device path raw at the table speed of the index (0..4:
// 2400, 4800, 9600, 19200, 115200; others 9600). Descriptor or -1.
int Serial_OpenRaw(const char* targetPath, int speedIndex);
// The speed index that parameter n asks for; outside 0..4 (or NaN) it prints
// one line naming the parameter and gives 9600's index.
int Serial_SpeedIndexOfParam(int paramNo);
speed_t Serial_SpeedOfIndex(int speedIndex);  // B9600 for indexes outside 0..4
// The raw-mode record Serial_OpenRaw applies, built from the current one.
void Serial_BuildRawRecord(termios& t, speed_t speed);
void Serial_Close(int fd);

// ---- raw bytes ----------------------------------------------------------------
// Receiver thread, program-run thread: never blocks, allocates nothing.
// Bytes read (0 when nothing waits), -1 for a bad descriptor or a read error.
int Serial_PollRead(int fd, void* buffer, size_t length);
// Program-run thread: never blocks (non-blocking descriptor), no allocation.
// length when all was written; otherwise the output queue is discarded and 0
// is returned.
int Serial_Write(int fd, const void* buffer, size_t length);

// ---- general set-up -----------------------------------------------------------
// Builds the record that SetupSerial applies into t (starting from the port's
// current one). 1 when every setting is supported; 0 with a line on standard
// error ("Unsupported data size", "Unsupported parity", "Unsupported stop
// bits") otherwise. flow: 0 none, 1 RTS/CTS, 2 XON/XOFF. parity: N E O S, any
// case.
int Serial_BuildSetupRecord(termios& t, int speed, int flow, int dataBits, int stopBits, int parity);
// 1 when applied, 0 otherwise (the port then keeps its attributes).
int SetupSerial(int fd, int speed, int flow, int dataBits, int stopBits, int parity);
int Serial_Setup115200(int fd);  // 115200 8N1, no flow control

// ---- received lines -----------------------------------------------------------
struct SerialRxState {
  std::array<char, SERIAL_LINE_SIZE> buf{};
  int fill = 0;            // next index to store at
  bool inLine = false;     // bytes since the last completed line
  int64_t lastByteUs = 0;  // monotonic time of the last byte
};

// One pass of the receiver loop: takes one byte of gSerialFd0 (then pauses
// 1 us), or, with nothing waiting, completes a line after 50 ms of silence
// and pauses 50 ms. Receiver thread: sleeps (never blocks on the port), no
// allocation.
void Serial_LineReceiverStep(SerialRxState& st);
// Thread body (SCHED_RR 40, started at start-up when trunc(parameter 283) is
// not 0). Runs until gSerialReceiverStop is set.
void* Serial_LineReceiverThread(void* arg);

// ---- diagnostics (no start-up step or screen calls them) ------------------------
// Opens the device non-blocking and reports whether standard input is a
// terminal: the descriptor, or 0 (nothing left open).
int Serial_OpenCheckTty(const char* targetPath);
// One step of the echo loops: one byte read from fd is printed as
// "<tag>-- <value>". 1 when a byte was printed, 0 when none waited, -1 on error.
int Serial_EchoStep(int fd, int tag);
[[noreturn]] void Serial_EchoTestSP0();
[[noreturn]] void Serial_EchoTestSP1();
