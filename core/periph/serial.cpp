// Serial ports and received lines (see serial.h).
#include "core/periph/serial.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/machine/param_table.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/paths.h"

// Both descriptors are published here by the open calls and loaded afresh for each use. The
// receiver gathers bytes of the first port in its own SerialRxState and copies a finished line to
// gSerialLine, which gSerialLineReady passes back and forth between receiver and consumer.
std::atomic<int> gSerialFd0{-1};
std::atomic<int> gSerialFd1{-1};
char gSerialLine[SERIAL_LINE_SIZE] = {};
std::atomic<int> gSerialLineReady{0};
std::atomic<int> gSerialReceiverStop{0};

namespace {

// The position is the meaning of the parameter value: 3 gives 19200. SERIAL_SPEED_DEFAULT_INDEX
// also points into this table, so a new order must move it too.
constexpr std::array<speed_t, 5> kSpeedTable = {B2400, B4800, B9600, B19200, B115200};

// O_NOCTTY keeps the port from becoming the controlling terminal, O_NONBLOCK keeps reads and
// writes from waiting, and O_CLOEXEC keeps the descriptor out of programs started later.
int OpenNonBlocking(const std::string& hostPath) {
  return ::open(hostPath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
}

}  // namespace

// ---- opening ----------------------------------------------------------------

speed_t Serial_SpeedOfIndex(int speedIndex) {
  if (speedIndex < 0 || speedIndex >= static_cast<int>(kSpeedTable.size()))
    return kSpeedTable[SERIAL_SPEED_DEFAULT_INDEX];
  return kSpeedTable[static_cast<size_t>(speedIndex)];
}

int Serial_SpeedIndexOfParam(int paramNo) {
  double v = Param_Get(paramNo);
  // The fallback of -1 fails the range check below, so NaN gets the same message and default as an
  // index of 7.
  int idx = Conv_TruncI32(v, -1);
  if (idx < 0 || idx >= static_cast<int>(kSpeedTable.size())) {
    std::printf("parameter %d: speed index %g is outside 0..4, the port runs at 9600 baud\n", paramNo, v);
    return SERIAL_SPEED_DEFAULT_INDEX;
  }
  return idx;
}

void Serial_BuildRawRecord(termios& t, speed_t speed) {
  cfsetispeed(&t, speed);
  cfsetospeed(&t, speed);
  // Without ICANON, bytes can be read before a line end arrives; without ISIG, a received 0x03 is
  // data and raises no signal.
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ISIG | IEXTEN);
  // INLCR and IGNCR count with ICRNL as carriage-return translation: a raw
  // port passes 0x0D and 0x0A as they come.
  t.c_iflag &= ~static_cast<tcflag_t>(BRKINT | INPCK | ISTRIP | ICRNL | INLCR | IGNCR | IXON);
  // With output processing on, a 0x0A inside a binary frame could be sent as 0x0D 0x0A.
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  // VMIN and VTIME both 0 let a read return at once with whatever has arrived.
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
}

int Serial_OpenRaw(const char* targetPath, int speedIndex) {
  if (!targetPath) return -1;
  int fd = OpenNonBlocking(Path_Map(targetPath));
  if (fd < 0) {
    std::perror(targetPath);
    return -1;
  }
  // The record starts from the port's current one, so flags that the raw set-up does not name keep
  // their values.
  termios t{};
  if (::tcgetattr(fd, &t) != 0) {  // not a terminal: nothing to apply
    // Printed before the close, which could change errno.
    std::perror(targetPath);
    ::close(fd);
    return -1;
  }
  // Input queued under the old settings is discarded before the new ones apply, so it cannot mix
  // with later bytes.
  Serial_BuildRawRecord(t, Serial_SpeedOfIndex(speedIndex));
  ::tcflush(fd, TCIFLUSH);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    std::perror(targetPath);
    ::close(fd);
    return -1;
  }
  return fd;
}

int Serial_OpenSP0() {
  int fd = Serial_OpenRaw("/dev/ttySP0", Serial_SpeedIndexOfParam(PARAM_SERIAL_SPEED0));
  // Stored on failure too: the -1 makes later reads and writes refuse the port.
  gSerialFd0.store(fd, std::memory_order_release);
  if (fd < 0) {
    std::printf("OpenSERIAL01 fail.\n");
    return -1;
  }
  return fd;
}

int Serial_OpenSP1() {
  int fd = Serial_OpenRaw("/dev/ttySP1", Serial_SpeedIndexOfParam(PARAM_SERIAL_SPEED1));
  gSerialFd1.store(fd, std::memory_order_release);
  std::printf("OpenSERIAL01 fd %d.\n", fd);
  if (fd < 0) {
    std::printf("OpenSERIAL02 fail.\n");
    return -1;
  }
  return fd;
}

// The globals are left as they are. After closing a published descriptor, store -1 there, or its
// number may later reach another file.
void Serial_Close(int fd) {
  if (fd >= 0) ::close(fd);
}

// ---- raw bytes ----------------------------------------------------------------

int Serial_PollRead(int fd, void* buffer, size_t length) {
  // poll, not select: FD_SET of -1 (an unopened port) or of a descriptor
  // above 1023 would write outside the fd_set.
  if (fd < 0 || !buffer) return -1;
  if (length == 0) return 0;
  // The count is returned as an int, so a larger request is capped.
  if (length > static_cast<size_t>(INT_MAX)) length = static_cast<size_t>(INT_MAX);
  pollfd pf{fd, POLLIN, 0};
  int r = ::poll(&pf, 1, 0);
  // A signal during the poll counts as nothing waiting; the caller simply polls again.
  if (r < 0) return errno == EINTR ? 0 : -1;
  if (r == 0) return 0;
  if (pf.revents & POLLNVAL) return -1;
  ssize_t n = ::read(fd, buffer, length);
  // EAGAIN means the bytes seen by poll were gone before the read.
  if (n < 0) return (errno == EAGAIN || errno == EINTR) ? 0 : -1;
  return static_cast<int>(n);
}

int Serial_Write(int fd, const void* buffer, size_t length) {
  if (fd < 0 || !buffer || length > static_cast<size_t>(INT_MAX)) return 0;
  ssize_t n;
  // Only a write interrupted before it took a byte is repeated; a partial count is not continued.
  do {
    n = ::write(fd, buffer, length);
  } while (n < 0 && errno == EINTR);
  // If the port takes 8 bytes of a 12-byte frame, the result is 0. The flush also drops unsent
  // bytes of earlier calls, while those already transmitted cannot be recalled.
  if (n < 0 || static_cast<size_t>(n) != length) {
    ::tcflush(fd, TCOFLUSH);
    return 0;
  }
  return static_cast<int>(length);
}

// ---- general set-up -----------------------------------------------------------

int Serial_BuildSetupRecord(termios& t, int speed, int flow, int dataBits, int stopBits, int parity) {
  // Here speed is the baud rate itself, not a table index. 0 marks one not listed: 57600 keeps the
  // port's present speed and is no error.
  speed_t s = 0;
  switch (speed) {
    case 115200: s = B115200; break;
    case 19200: s = B19200; break;
    case 9600: s = B9600; break;
    case 4800: s = B4800; break;
    case 2400: s = B2400; break;
    case 1200: s = B1200; break;
    case 300: s = B300; break;
    default: break;  // other speeds leave the port's
  }
  if (s != 0) {
    cfsetispeed(&t, s);
    cfsetospeed(&t, s);
  }

  // Only 0 clears bits; 1 and 2 add theirs to what the record holds, and other values change
  // nothing.
  switch (flow) {
    case 0:  // none: neither hardware nor software flow control
      t.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
      t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
      break;
    case 1: t.c_cflag |= CRTSCTS; break;
    case 2: t.c_iflag |= IXON | IXOFF | IXANY; break;
    default: break;
  }
  t.c_cflag |= CLOCAL | CREAD;

  tcflag_t size = 0;
  switch (dataBits) {
    case 5: size = CS5; break;
    case 6: size = CS6; break;
    case 7: size = CS7; break;
    case 8: size = CS8; break;
    default:
      std::fprintf(stderr, "Unsupported data size\n");
      // Speed and flow are already changed in t by now, so after a 0 the record must not be
      // applied.
      return 0;
  }
  // The size is a multi-bit field: it is cleared first, or bits of the old size would mix with the
  // new.
  t.c_cflag = (t.c_cflag & ~static_cast<tcflag_t>(CSIZE)) | size;

  switch (parity) {
    case 'n': case 'N':
      t.c_cflag &= ~static_cast<tcflag_t>(PARENB);
      t.c_iflag &= ~static_cast<tcflag_t>(INPCK);
      break;
    case 'e': case 'E':
      t.c_cflag |= PARENB;
      // The port's record may still carry PARODD from an earlier odd setting.
      t.c_cflag &= ~static_cast<tcflag_t>(PARODD);
      t.c_iflag |= INPCK;
      break;
    case 'o': case 'O':
      t.c_cflag |= PARENB | PARODD;
      t.c_iflag |= INPCK;
      break;
    case 's': case 'S':  // space parity: generation off, input check as it was
      t.c_cflag &= ~static_cast<tcflag_t>(PARENB);
      break;
    default:
      std::fprintf(stderr, "Unsupported parity\n");
      return 0;
  }

  switch (stopBits) {
    case 1: t.c_cflag &= ~static_cast<tcflag_t>(CSTOPB); break;
    case 2: t.c_cflag |= CSTOPB; break;
    default:
      std::fprintf(stderr, "Unsupported stop bits\n");
      return 0;
  }

  // Unlike Serial_BuildRawRecord, this leaves carriage-return translation such as ICRNL as the
  // port had it.
  t.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  t.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHOE | ISIG);
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return 1;
}

int SetupSerial(int fd, int speed, int flow, int dataBits, int stopBits, int parity) {
  termios t{};
  if (::tcgetattr(fd, &t) != 0) {
    std::perror("SetupSerial 1");
    return 0;
  }
  // Nothing has reached the port yet, so a refused setting leaves it untouched. The descriptor
  // stays open and the caller's on every path.
  if (!Serial_BuildSetupRecord(t, speed, flow, dataBits, stopBits, parity)) return 0;
  ::tcflush(fd, TCIFLUSH);
  if (::tcsetattr(fd, TCSANOW, &t) != 0) {
    std::perror("com set error!\n");
    return 0;
  }
  return 1;
}

int Serial_Setup115200(int fd) { return SetupSerial(fd, 115200, 0, 8, 1, 'N'); }

// ---- received lines -----------------------------------------------------------

void Serial_LineReceiverStep(SerialRxState& st) {
  uint8_t byte = 0;
  // An unopened port gives -1 and falls through to the 50 ms pause, so the loop idles until a
  // descriptor is stored.
  if (Serial_PollRead(gSerialFd0.load(std::memory_order_acquire), &byte, 1) == 1) {
    // Past 254 the index restarts, so an over-long line keeps its tail:
    // a 300-byte burst leaves its last 45 bytes.
    if (st.fill > SERIAL_LINE_SIZE - 2) st.fill = 0;
    // fill is at most 254 before this store and 255 after it, which leaves the last place for the
    // terminator.
    st.buf[static_cast<size_t>(st.fill++)] = static_cast<char>(byte);
    st.lastByteUs = Clock_MonoUs();
    st.inLine = true;
    Clock_SleepUs(1);
    return;
  }
  // Monotonic time: setting the wall clock must not end a line early or never.
  if (st.inLine && Clock_MonoUs() - st.lastByteUs > SERIAL_LINE_GAP_US) {
    if (gSerialLineReady.load(std::memory_order_acquire) == 0) {
      // Silence alone ends a line, so any carriage return or line feed received stays in the text.
      st.buf[static_cast<size_t>(st.fill)] = '\0';
      std::memcpy(gSerialLine, st.buf.data(), static_cast<size_t>(st.fill) + 1);
      // This must follow the copy: a consumer that sees 1 with acquire then sees the whole line.
      gSerialLineReady.store(1, std::memory_order_release);
    }
    // else the consumer has not taken the last line: this one is dropped
    st.fill = 0;
    // Left true, it would hand over an empty line at a later pass, since the gap stays exceeded.
    st.inLine = false;
  }
  // Bytes that arrive during this pause wait in the port's queue and are read before the gap is
  // tested again, so they join a line still open.
  Clock_SleepMs(50);
}

void* Serial_LineReceiverThread(void*) {
  // The state belongs to this thread alone and needs no lock. The stop flag is tested between
  // steps, so stopping can take a pause of about 50 ms.
  SerialRxState st;
  while (gSerialReceiverStop.load(std::memory_order_acquire) == 0) Serial_LineReceiverStep(st);
  return nullptr;
}

// ---- diagnostics ----------------------------------------------------------------

int Serial_OpenCheckTty(const char* targetPath) {
  if (!targetPath) return 0;
  int fd = OpenNonBlocking(Path_Map(targetPath));
  if (fd < 0) {
    std::perror("Can't Open Serial Port");
    return 0;
  }
  int fl = ::fcntl(fd, F_GETFL);
  if (fl >= 0) ::fcntl(fd, F_SETFL, fl | O_NONBLOCK);
  // The test is on standard input, not on fd: with input redirected from a file the result is 0
  // even though the port opened.
  if (::isatty(STDIN_FILENO) == 0) {
    std::printf("standard input is not a terminal device\n");
    ::close(fd);
    return 0;
  }
  std::printf("isatty success!\n");
  std::printf("fd->open=%d\n", fd);
  return fd;
}

int Serial_EchoStep(int fd, int tag) {
  uint8_t byte = 0;
  int n = Serial_PollRead(fd, &byte, 1);
  // A received 'A' with tag 1 prints "1-- 65".
  if (n == 1) std::printf("%d-- %d\n", tag, byte);
  return n;
}

namespace {
[[noreturn]] void EchoForever(const std::atomic<int>& port, int tag) {
  // The bytes 0 to 15 are sent once; with transmit wired to receive they come back as "1-- 0" to
  // "1-- 15" on the first port.
  std::array<uint8_t, 16> probe{};
  for (size_t i = 0; i < probe.size(); ++i) probe[i] = static_cast<uint8_t>(i);
  Serial_Write(port.load(), probe.data(), probe.size());
  for (;;) {
    // Waiting bytes are taken without a pause; an empty or failing port sleeps 1 ms, so the loop
    // does not spin.
    if (Serial_EchoStep(port.load(), tag) != 1) Clock_SleepMs(1);
  }
}
}  // namespace

void Serial_EchoTestSP0() { EchoForever(gSerialFd0, 1); }
void Serial_EchoTestSP1() { EchoForever(gSerialFd1, 2); }
