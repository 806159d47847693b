// Serial ports over sandbox ptys: opening, the set-up record, raw bytes, the
// line receiver stepped on the virtual clock, and the label printer frames.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/machine/param_table.h"
#include "core/periph/printer.h"
#include "core/periph/serial.h"
#include "platform/clock.h"
#include "platform/pty_ports.h"
#include "tests/fakes/virtual_clock.h"
#include "tests/support/pty_wait.h"
#include "tests/support/sandbox.h"

namespace {

// Exercises the serial code through pseudo-terminals: the fixture links a pair at each port path,
// a test opens the controller's end and plays the attached device on the master. Set-up tests read
// the terminal attributes back, and receiver tests call the receiver step by step on a virtual
// clock, so the silence that ends a line is exact. Printer tests compare the bytes that arrive on
// the master. The port descriptors, the received line and its ready flag are globals, which the
// fixture resets around each test. Descriptor counts taken before and after a call reveal a
// descriptor left open.
int OpenFdCount() {
  int n = 0;
  DIR* d = ::opendir("/proc/self/fd");
  if (!d) return -1;
  while (dirent* e = ::readdir(d))
    if (e->d_name[0] != '.') ++n;
  ::closedir(d);
  // Includes the descriptor of the directory stream itself; it is there in both counts of a
  // comparison and cancels out.
  return n;
}

int CountOf(const std::string& text, const std::string& what) {
  int n = 0;
  // Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice
  // in "aaa".
  for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

std::vector<uint8_t> Bytes(std::initializer_list<int> v) {
  std::vector<uint8_t> out;
  for (int b : v) out.push_back(static_cast<uint8_t>(b));
  return out;
}

// Both sandbox ports backed by fresh pty pairs; the ports are opened by the
// test itself (writing on a master before that would be echoed).
class SerialTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    VirtualClock_Reset();
    ASSERT_EQ(Pty_OpenPair(pty0_), 0);
    ASSERT_EQ(Pty_OpenPair(pty1_), 0);
    // The links must be in place before a port is opened, since the open goes through these paths.
    ASSERT_EQ(Pty_LinkAt(pty0_, "/dev/ttySP0"), 0);
    ASSERT_EQ(Pty_LinkAt(pty1_, "/dev/ttySP1"), 0);
    // Index 2 selects 9600.
    gParamTable[PARAM_SERIAL_SPEED0].value = 2;
    gParamTable[PARAM_SERIAL_SPEED1].value = 2;
    gSerialLineReady = 0;
    gSerialLine[0] = '\0';
  }
  void TearDown() override {
    // exchange(-1) takes the descriptor out of the global as it is closed, so no later code can
    // use a number that may since belong to another file. The controller's ends are closed before
    // the pairs behind them.
    Serial_Close(gSerialFd0.exchange(-1));
    Serial_Close(gSerialFd1.exchange(-1));
    Pty_ClosePair(pty0_);
    Pty_ClosePair(pty1_);
    VirtualClock_Reset();
    SandboxTest::TearDown();
  }
  termios Attrs(int fd) {
    termios t{};
    EXPECT_EQ(::tcgetattr(fd, &t), 0);
    return t;
  }
  // EXPECT instead of ASSERT, because a fatal assertion can only stand in a function that returns
  // void. The caller still gets a negative descriptor on failure.
  int OpenPort0() {
    int fd = Serial_OpenSP0();
    EXPECT_GE(fd, 0);
    return fd;
  }
  // Bytes written on the master of port 0 and arrived at the controller's end.
  void Feed(const std::string& s) {
    ASSERT_EQ(Pty_WriteAll(pty0_.master, s.data(), s.size()), 0);
    // Waiting for the full length keeps the receiver from seeing half of the text, which could
    // split a line. Port 0 must be open by now.
    ASSERT_TRUE(PtyWait_Available(gSerialFd0.load(), static_cast<int>(s.size())));
  }

  // The test holds the master end; the linked end is what the controller opens.
  PtyPair pty0_;
  PtyPair pty1_;
};

// ---- opening --------------------------------------------------------------------

TEST_F(SerialTest, SpeedIndexesOpenRawAtTableSpeeds) {
  // The index is cut to a whole number, so 4.9 still selects entry 4, 115200.
  const struct {
    double index;
    speed_t speed;
  } cases[] = {{0, B2400}, {1, B4800}, {2, B9600}, {3, B19200}, {4, B115200}, {4.9, B115200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    gParamTable[PARAM_SERIAL_SPEED0].value = c.index;
    int fd = OpenPort0();
    ASSERT_EQ(gSerialFd0.load(), fd);
    termios t = Attrs(fd);
    EXPECT_EQ(cfgetispeed(&t), c.speed);
    EXPECT_EQ(cfgetospeed(&t), c.speed);
    // Any of these flags would alter or hold back bytes: ICANON waits for a line end, ICRNL turns
    // CR into LF, ISTRIP drops the eighth bit.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | ISTRIP | INPCK | BRKINT), 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    // With both at 0 a read returns at once with whatever is waiting, even nothing.
    EXPECT_EQ(t.c_cc[VMIN], 0);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    EXPECT_NE(::fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    Serial_Close(gSerialFd0.exchange(-1));
  }
}

TEST_F(SerialTest, SpeedIndexOutsideTableRunsAt9600WithOneLine) {
  // NaN fails every ordered comparison, so a check for "below 0 or above the last index" alone
  // would let it through; it must end at 9600 like 5 and -1.
  for (double index : {5.0, -1.0, std::nan("")}) {
    SCOPED_TRACE(index);
    gParamTable[PARAM_SERIAL_SPEED1].value = index;
    testing::internal::CaptureStdout();
    int fd = Serial_OpenSP1();
    std::string out = testing::internal::GetCapturedStdout();
    ASSERT_GE(fd, 0);
    termios t = Attrs(fd);
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(CountOf(out, "parameter 267"), 1) << out;
    EXPECT_EQ(CountOf(out, "\n"), 2) << out;  // that line and "OpenSERIAL01 fd %d."
    Serial_Close(gSerialFd1.exchange(-1));
  }
}

TEST_F(SerialTest, MissingDeviceFailsWithPathAndMessage) {
  ::unlink(Host("/dev/ttySP0").c_str());
  ::unlink(Host("/dev/ttySP1").c_str());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  EXPECT_EQ(Serial_OpenSP0(), -1);
  EXPECT_EQ(Serial_OpenSP1(), -1);
  std::string err = testing::internal::GetCapturedStderr();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(gSerialFd0.load(), -1);
  EXPECT_EQ(gSerialFd1.load(), -1);
  // The device path goes to stderr and the fail text to stdout. The texts count ports from 1, the
  // devices from 0.
  EXPECT_NE(err.find("/dev/ttySP0"), std::string::npos) << err;
  EXPECT_NE(err.find("/dev/ttySP1"), std::string::npos) << err;
  EXPECT_NE(out.find("OpenSERIAL01 fail."), std::string::npos) << out;
  EXPECT_NE(out.find("OpenSERIAL02 fail."), std::string::npos) << out;
}

TEST_F(SerialTest, RegularFileIsRefusedAndClosed) {
  ::unlink(Host("/dev/ttySP1").c_str());
  WriteFile("/dev/ttySP1", "not a tty");
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  // Both counts are taken while the two captures are active, so the files they hold weigh the same
  // in each. Opening a regular file succeeds and the refusal comes later, which is where a
  // descriptor could be left behind.
  int before = OpenFdCount();
  int fd = Serial_OpenSP1();
  int after = OpenFdCount();
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(fd, -1);
  EXPECT_EQ(after, before);
}

// ---- SetupSerial ------------------------------------------------------------------

TEST_F(SerialTest, SetupRecordDataBitsAndParity) {
  int fd = OpenPort0();
  termios t = Attrs(fd);
  // The arguments after the record are speed, flow control, data bits, stop bits and parity. Data
  // bits and parity are checked on the record because the Linux pty driver forces eight data bits
  // and clears PARENB on the port. PARENB without PARODD means even parity.
  ASSERT_EQ(Serial_BuildSetupRecord(t, 9600, 0, 7, 2, 'E'), 1);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS7));
  EXPECT_EQ(t.c_cflag & (PARENB | PARODD | CSTOPB), static_cast<tcflag_t>(PARENB | CSTOPB));
  EXPECT_NE(t.c_iflag & INPCK, 0u);

  t = Attrs(fd);
  // Lower-case parity letters count as well; odd parity needs both PARENB and PARODD.
  ASSERT_EQ(Serial_BuildSetupRecord(t, 9600, 0, 5, 1, 'o'), 1);
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS5));
  EXPECT_EQ(t.c_cflag & (PARENB | PARODD), static_cast<tcflag_t>(PARENB | PARODD));

  // Space parity: generation off, input check left as it was.
  for (tcflag_t inpck : {tcflag_t{0}, tcflag_t{INPCK}}) {
    t = Attrs(fd);
    // Set beforehand, so the check below proves that the call clears it.
    t.c_cflag |= PARENB;
    t.c_iflag = (t.c_iflag & ~static_cast<tcflag_t>(INPCK)) | inpck;
    ASSERT_EQ(Serial_BuildSetupRecord(t, 9600, 0, 8, 1, 'S'), 1);
    EXPECT_EQ(t.c_cflag & PARENB, 0u);
    EXPECT_EQ(t.c_iflag & INPCK, inpck);
  }
}

TEST_F(SerialTest, SetupAppliesStopBitsFlowAndSpeed) {
  int fd = OpenPort0();
  // The calls build on each other on one open port, so each must also undo what the one before it
  // set: the two stop bits from here have to be gone after the next call.
  ASSERT_EQ(SetupSerial(fd, 19200, 0, 7, 2, 'E'), 1);
  termios t = Attrs(fd);
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
  EXPECT_EQ(cfgetospeed(&t), B19200);
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ECHOE | ISIG), 0u);

  // Flow control 1 is the hardware handshake (CRTSCTS), 2 is XON/XOFF, and 0 turns both off.
  ASSERT_EQ(SetupSerial(fd, 9600, 1, 8, 1, 'O'), 1);
  t = Attrs(fd);
  EXPECT_NE(t.c_cflag & CRTSCTS, 0u);
  EXPECT_NE(t.c_cflag & PARODD, 0u);
  EXPECT_EQ(t.c_cflag & CSTOPB, 0u);

  ASSERT_EQ(SetupSerial(fd, 9600, 2, 8, 1, 'N'), 1);
  t = Attrs(fd);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), static_cast<tcflag_t>(IXON | IXOFF | IXANY));

  ASSERT_EQ(SetupSerial(fd, 57600, 0, 8, 1, 'N'), 1);  // no code for it: speeds kept
  t = Attrs(fd);
  EXPECT_EQ(cfgetispeed(&t), B9600);
  EXPECT_EQ(cfgetospeed(&t), B9600);
  EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(t.c_iflag & (IXON | IXOFF | IXANY), 0u);

  EXPECT_EQ(Serial_Setup115200(fd), 1);
  t = Attrs(fd);
  EXPECT_EQ(cfgetospeed(&t), B115200);
}

TEST_F(SerialTest, UnsupportedSetupLeavesPortAsItWas) {
  int fd = OpenPort0();
  // Starts from settings that differ from the refused requests in speed and flow control, so a
  // request applied in part would show up in the comparison.
  ASSERT_EQ(SetupSerial(fd, 2400, 1, 8, 2, 'O'), 1);
  const struct {
    int bits, stop, parity;
    const char* message;
  } cases[] = {{9, 1, 'N', "Unsupported data size"},
               {8, 1, 'x', "Unsupported parity"},
               {8, 3, 'N', "Unsupported stop bits"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    termios before = Attrs(fd);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SetupSerial(fd, 115200, 0, c.bits, c.stop, c.parity), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    termios after = Attrs(fd);
    // Compares the whole record. Attrs zeroes it first, so bytes that tcgetattr might leave alone
    // are equal too.
    EXPECT_EQ(std::memcmp(&before, &after, sizeof before), 0);
  }
  testing::internal::CaptureStderr();
  // An invalid descriptor also gives 0, with its own text on stderr.
  EXPECT_EQ(SetupSerial(-1, 9600, 0, 8, 1, 'N'), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("SetupSerial 1"), std::string::npos);
}

// ---- raw bytes ----------------------------------------------------------------------

TEST_F(SerialTest, AllByteValuesPassBothWaysUnchanged) {
  int fd = OpenPort0();
  // Covers the values a terminal in line mode would act on, such as 0x03 (interrupt), 0x0D (CR)
  // and 0x11 and 0x13 (XON and XOFF).
  std::vector<uint8_t> all(256);
  for (int i = 0; i < 256; ++i) all[static_cast<size_t>(i)] = static_cast<uint8_t>(i);

  EXPECT_EQ(Serial_PollRead(fd, all.data(), 1), 0);  // nothing waiting
  ASSERT_EQ(Pty_WriteAll(pty0_.master, all.data(), all.size()), 0);
  ASSERT_TRUE(PtyWait_Available(fd, 256));
  // Larger than the 256 bytes sent, so the loop ends on an empty read and any extra byte would
  // make the comparison fail.
  std::vector<uint8_t> got(300);
  size_t n = 0;
  while (n < got.size()) {
    // 7 does not divide 256: 36 full reads take 252 bytes and the last one returns 4.
    int r = Serial_PollRead(fd, got.data() + n, 7);  // odd chunks on purpose
    ASSERT_GE(r, 0);
    if (r == 0) break;
    n += static_cast<size_t>(r);
  }
  got.resize(n);
  EXPECT_EQ(got, all);

  EXPECT_EQ(Serial_Write(fd, all.data(), all.size()), 256);
  EXPECT_EQ(PtyWait_Read(pty0_.master, 256), all);
}

TEST_F(SerialTest, BadDescriptorsAreRefused) {
  uint8_t b = 0;
  EXPECT_EQ(Serial_PollRead(-1, &b, 1), -1);
  // Opened and closed at once to get a number that looks valid but no longer refers to a file.
  int fd = ::open("/dev/null", O_RDONLY);
  ::close(fd);
  EXPECT_EQ(Serial_PollRead(fd, &b, 1), -1);  // closed
  // A refused write reports 0 bytes, whereas a refused read reports -1.
  EXPECT_EQ(Serial_Write(-1, &b, 1), 0);
}

TEST_F(SerialTest, DiagnosticsEchoStepAndTtyCheck) {
  int fd = OpenPort0();
  testing::internal::CaptureStdout();
  EXPECT_EQ(Serial_EchoStep(fd, 1), 0);
  const uint8_t b[] = {65, 0};
  ASSERT_EQ(Pty_WriteAll(pty0_.master, b, sizeof b), 0);
  ASSERT_TRUE(PtyWait_Available(fd, 2));
  EXPECT_EQ(Serial_EchoStep(fd, 1), 1);
  // The second argument is just the number printed before the byte; the read still comes from port
  // 0. Hence the byte 0 appears as "2-- 0".
  EXPECT_EQ(Serial_EchoStep(fd, 2), 1);
  EXPECT_EQ(Serial_EchoStep(-1, 2), -1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1-- 65\n2-- 0\n");

  // Test runs have no terminal on standard input: the check reports it and
  // keeps no descriptor.
  if (::isatty(STDIN_FILENO) == 0) {
    testing::internal::CaptureStdout();
    int before = OpenFdCount();
    EXPECT_EQ(Serial_OpenCheckTty("/dev/ttySP1"), 0);
    EXPECT_EQ(OpenFdCount(), before);
    EXPECT_NE(testing::internal::GetCapturedStdout().find("standard input is not a terminal device"), std::string::npos);
  }
  testing::internal::CaptureStderr();
  // The fixture links only ttySP0 and ttySP1, so this path cannot be opened.
  EXPECT_EQ(Serial_OpenCheckTty("/dev/ttySP7"), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Can't Open Serial Port"), std::string::npos);
}

// ---- line receiver (virtual clock, real pty) -------------------------------------------

class LineReceiverTest : public SerialTest {
 protected:
  void SetUp() override {
    SerialTest::SetUp();
    OpenPort0();
  }
  // Steps the receiver until the virtual clock has moved on by us.
  void RunFor(int64_t us) {
    // The loop ends because the steps themselves move the virtual clock. An idle step moves it by
    // 50 ms, so the run can go past the requested time.
    int64_t end = Clock_MonoUs() + us;
    while (Clock_MonoUs() < end) Serial_LineReceiverStep(st_);
  }
  // Steps until every waiting byte has been taken.
  void Drain() {
    // Starts at 1 so that the loop asks at least once; a failing ioctl ends it. It stops as soon
    // as the input is empty, before the silence that would complete the line.
    int avail = 1;
    while (::ioctl(gSerialFd0.load(), FIONREAD, &avail) == 0 && avail > 0) Serial_LineReceiverStep(st_);
  }
  std::string Line() const { return gSerialLine; }

  // Carries the unfinished line from step to step. Each test gets a new fixture object and thus a
  // fresh state.
  SerialRxState st_;
};

TEST_F(LineReceiverTest, SilenceEndsLineAndUntakenLineBlocksNext) {
  Feed("ABC");
  // Longer than the 50 ms of silence that end a line.
  RunFor(60'000);
  EXPECT_EQ(gSerialLineReady.load(), 1);
  EXPECT_EQ(Line(), "ABC");

  Feed("DEF");  // the consumer has not taken ABC
  RunFor(120'000);
  EXPECT_EQ(Line(), "ABC");

  // Clearing the flag is how the consumer hands the line buffer back. The next line is "GHI"
  // alone: "DEF" was dropped, neither queued nor put in front.
  gSerialLineReady = 0;
  Feed("GHI");
  RunFor(120'000);
  EXPECT_EQ(gSerialLineReady.load(), 1);
  EXPECT_EQ(Line(), "GHI");
}

TEST_F(LineReceiverTest, OverlongBurstKeepsItsTail) {
  // A line holds 255 characters, and the next one starts the buffer again: 256 leaves 1 and 300
  // leaves 300 - 255 = 45.
  const struct {
    size_t length;
    size_t kept;
  } cases[] = {{255, 255}, {256, 1}, {300, 45}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    std::string burst;
    // Runs through the 43 characters '0' to 'Z'. As 255 is no multiple of 43, a tail taken from
    // the wrong place would not match.
    for (size_t i = 0; i < c.length; ++i) burst += static_cast<char>('0' + i % 43);
    gSerialLineReady = 0;
    Feed(burst);
    RunFor(120'000);
    ASSERT_EQ(gSerialLineReady.load(), 1);
    EXPECT_EQ(Line(), burst.substr(c.length - c.kept));
  }
}

TEST_F(LineReceiverTest, ShortGapKeepsOneLine) {
  Feed("AB");
  Drain();
  Serial_LineReceiverStep(st_);  // idle pass: 50 ms pause, the next bytes come 40 ms after B
  EXPECT_EQ(gSerialLineReady.load(), 0);
  Feed("CD");
  // "AB" waits in the receiver state through the gap, and the silence after "CD" completes both as
  // one line.
  RunFor(120'000);
  EXPECT_EQ(Line(), "ABCD");
}

TEST_F(LineReceiverTest, WallClockChangeMidLineChangesNothing) {
  // An hour back would stall a timeout based on wall time, and an hour forward would end the line
  // too soon; the silence must follow the monotonic clock.
  for (int64_t shift : {-3600, 3600}) {
    SCOPED_TRACE(shift);
    gSerialLineReady = 0;
    Feed("XY");
    Drain();
    VirtualClock_SetWall(Clock_WallTime() + shift);
    Serial_LineReceiverStep(st_);  // 1 us after Y: not yet
    EXPECT_EQ(gSerialLineReady.load(), 0);
    Serial_LineReceiverStep(st_);  // 50 ms after Y: done
    EXPECT_EQ(gSerialLineReady.load(), 1);
    EXPECT_EQ(Line(), "XY");
  }
}

TEST_F(LineReceiverTest, UnopenedPortOnlyIdles) {
  Serial_Close(gSerialFd0.exchange(-1));
  // Measures the sleep requested by one step: without a port the receiver pauses 50 ms per pass
  // instead of spinning.
  int64_t before = VirtualClock_SleptUs();
  Serial_LineReceiverStep(st_);
  EXPECT_EQ(VirtualClock_SleptUs() - before, 50'000);
  EXPECT_EQ(gSerialLineReady.load(), 0);
}

// ---- label printer frames ----------------------------------------------------------------

TEST_F(SerialTest, PrinterFramesOnTheWire) {
  // The printer calls take no descriptor; their output is expected on port 0.
  OpenPort0();
  // Coordinates and sizes go out as two bytes, low byte first: 384 is 0x0180 and becomes 80 01,
  // 133 becomes 85 00. The 12 and 65 of the code frame take one byte each. Texts end with a zero
  // byte, which an empty text still sends.
  const struct {
    const char* name;
    void (*send)();
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"begin", [] { Printer_BeginPage(0, 0, 384, 250); },
       Bytes({0x1A, 0x5B, 0x01, 0x00, 0x00, 0x00, 0x00, 0x80, 0x01, 0xFA, 0x00, 0x00})},
      {"text", [] { Printer_Text(28, 37, 96, "AB"); },
       Bytes({0x1A, 0x54, 0x01, 0x1C, 0x00, 0x25, 0x00, 0x60, 0x00, 0x00, 0x11, 0x41, 0x42, 0x00})},
      {"empty text", [] { Printer_Text(28, 37, 96, ""); },
       Bytes({0x1A, 0x54, 0x01, 0x1C, 0x00, 0x25, 0x00, 0x60, 0x00, 0x00, 0x11, 0x00})},
      {"code", [] { Printer_Code(28, 133, 12, 65, "12345"); },
       Bytes({0x1A, 0x30, 0x00, 0x1C, 0x00, 0x85, 0x00, 0x0C, 0x41, 0x02, 0x00, 0x31, 0x32, 0x33, 0x34, 0x35, 0x00})},
      {"end", [] { Printer_EndPage(); }, Bytes({0x1A, 0x5D, 0x00, 0x1A, 0x4F, 0x00})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.send();
    EXPECT_EQ(PtyWait_Read(pty0_.master, c.bytes.size()), c.bytes);
    // Silence after the expected length shows that the frame has no extra bytes, which would
    // otherwise also spoil the next case.
    EXPECT_TRUE(PtyWait_Quiet(pty0_.master));
  }
}

TEST_F(SerialTest, LongPrinterTextIsCutToFill512Bytes) {
  OpenPort0();
  std::string text;
  for (int i = 0; i < 600; ++i) text += static_cast<char>('a' + i % 26);
  Printer_Text(1, 2, 3, text);
  std::vector<uint8_t> frame = PtyWait_Read(pty0_.master, 512);
  ASSERT_EQ(frame.size(), 512u);
  // 11 header bytes, 500 characters and the closing zero make 512, so the text is cut and the
  // terminator is kept.
  EXPECT_EQ(std::string(frame.begin() + 11, frame.begin() + 511), text.substr(0, 500));
  EXPECT_EQ(frame[511], 0x00);
  EXPECT_TRUE(PtyWait_Quiet(pty0_.master));
}

}  // namespace
