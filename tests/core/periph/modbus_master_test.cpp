// Modbus master on port 1 against a scripted peer on the master end of a pty
// pair (the sandbox's dev/ttySP1), and the system-variable helpers.
#include <gtest/gtest.h>
#include <termios.h>

#include <array>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "core/machine/machine_state.h"
#include "core/periph/modbus_app.h"
#include "core/machine/param_table.h"
#include "core/periph/modbus_master.h"
#include "core/periph/serial.h"
#include "platform/pty_ports.h"
#include "tests/support/pty_wait.h"
#include "tests/support/sandbox.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Appends the CRC low byte first: 01 03 00 64 00 01 is followed by C5 D5.
Bytes Rtu(Bytes frame) {
  uint16_t crc = Modbus_Crc16(frame.data(), frame.size());
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
  return frame;
}

// One exchange of the peer: the request length it waits for and what it
// answers (nothing for a silent peer).
struct Step {
  // Must match the real request length, since the peer answers once it has read that many bytes.
  // An RTU read takes 8: address, function, two for the start, two for the count and two for the
  // CRC.
  size_t requestLength;
  Bytes reply;
};

class ModbusMasterTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    gParamTable[267].value = 2;
    ASSERT_EQ(Pty_OpenPair(pair_), 0);
    ASSERT_EQ(Pty_LinkAt(pair_, "/dev/ttySP1"), 0);
    ASSERT_GE(Serial_OpenSP1(), 0);
    // Port 1 is a slave unless told otherwise, and a slave port refuses master calls, so the role
    // is set before the start.
    ASSERT_EQ(Modbus_SetRole(1, MODBUS_ROLE_MASTER), 1);
    ASSERT_EQ(Modbus_SetTimeout(1, 50, 1), 1);
    // 19200 baud, even parity, two stop bits: 11 bits x 3.5 / 19200 = 2005 us.
    ASSERT_EQ(Modbus_Init(1, 19200, 8, 2, 1, 50), MODBUS_STARTED);
    EXPECT_EQ(Modbus_T35Us(1), 2005u);
    termios t{};
    // Read back from the open descriptor to show that the start really set the line, not just its
    // own record.
    ASSERT_EQ(tcgetattr(gSerialFd1.load(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B19200);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
  }
  void TearDown() override {
    // The peer uses pair_ and requests_, so it must end before either goes away. Requests() may
    // have joined it already, and joining a thread twice throws; hence the check.
    if (peer_.joinable()) peer_.join();
    // The stack stops before its descriptor is closed, so no thread of it is left using that
    // descriptor.
    EXPECT_EQ(Modbus_TestShutdown(), 1);
    Serial_Close(gSerialFd1.exchange(-1));
    Pty_ClosePair(pair_);
    // The system variables outlive the fixture, so they are zeroed for the next test.
    for (int n = SYSVAR_FIRST; n <= SYSVAR_LAST; ++n) SysVar_Set(n, 0.0);
    SandboxTest::TearDown();
  }

  // Runs the script on its own thread; every request it read is kept.
  void Script(std::vector<Step> steps) {
    // The steps are copied into the thread, which goes on after Script has returned.
    peer_ = std::thread([this, steps] {
      for (const Step& s : steps) {
        Bytes got = PtyWait_Read(pair_.master, s.requestLength);
        requests_.push_back(got);
        if (!s.reply.empty()) Pty_WriteAll(pair_.master, s.reply.data(), s.reply.size());
      }
    });
  }
  // Joining first makes requests_ readable without a lock. It waits for the whole script and may
  // be called once per Script, as a second join would throw.
  std::vector<Bytes> Requests() {
    peer_.join();
    return requests_;
  }

  PtyPair pair_;
  std::thread peer_;
  std::vector<Bytes> requests_;  // peer thread until joined
};

TEST_F(ModbusMasterTest, ReadsRegistersCopyingOnlyTheBytesAsked) {
  Script({{8, {0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x33}}, {8, {0x01, 0x03, 0x02, 0x12, 0x34, 0xB5, 0x33}}});
  // The 0xEE bytes are guards: one that changes past the requested length shows a copy that went
  // too far.
  std::array<uint8_t, 3> buf{0xEE, 0xEE, 0xEE};
  EXPECT_EQ(Modbus_MasterRead(1, 1, 100, buf.data(), 2, 0), 0);
  // The register travels high byte first, as 12 34, and is stored low byte first.
  EXPECT_EQ(buf, (std::array<uint8_t, 3>{0x34, 0x12, 0xEE}));
  buf = {0xEE, 0xEE, 0xEE};
  // One byte still costs a whole register on the line, so the second request equals the first, but
  // only the low byte 0x34 is copied.
  EXPECT_EQ(Modbus_MasterRead(1, 1, 100, buf.data(), 1, 0), 0);
  EXPECT_EQ(buf, (std::array<uint8_t, 3>{0x34, 0xEE, 0xEE}));
  std::vector<Bytes> seen = Requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (Bytes{0x01, 0x03, 0x00, 0x64, 0x00, 0x01, 0xC5, 0xD5}));
  EXPECT_EQ(seen[1], seen[0]);
  EXPECT_EQ(Modbus_GetAddress(1), 1);  // the own address is back
}

TEST_F(ModbusMasterTest, SilentPeerGetsOneResendThenTimeOut) {
  // A short time-out with one retry keeps the test quick: one request and one resend.
  ASSERT_EQ(Modbus_SetTimeout(1, 5, 1), 1);
  uint8_t buf[2] = {};
  EXPECT_EQ(Modbus_MasterRead(1, 1, 100, buf, 2, 0), MODBUS_ERR_TIMEOUT);
  // No peer thread runs here. Both requests wait in the pty until the call is over and are read
  // together, 2 x 8 = 16 bytes.
  Bytes sent = PtyWait_Read(pair_.master, 16, 500);
  const Bytes one{0x01, 0x03, 0x00, 0x64, 0x00, 0x01, 0xC5, 0xD5};
  Bytes two = one;
  two.insert(two.end(), one.begin(), one.end());
  EXPECT_EQ(sent, two);
  EXPECT_TRUE(PtyWait_Quiet(pair_.master, 100));
}

TEST_F(ModbusMasterTest, WrongAddressFunctionOrCountIsReported) {
  // The first reply comes from address 2 instead of 1. The second has function 0x83, which is 0x03
  // with the exception bit 0x80 set. The third announces 4 bytes where one register has 2.
  Script({
      {8, Rtu({0x02, 0x03, 0x02, 0x12, 0x34})},
      {8, Rtu({0x01, 0x83, 0x02})},
      {8, Rtu({0x01, 0x03, 0x04, 0x12, 0x34, 0x56, 0x78})},
  });
  uint8_t buf[2] = {};
  EXPECT_EQ(Modbus_MasterRead(1, 1, 100, buf, 2, 0), MODBUS_ERR_FRAME);
  EXPECT_EQ(Modbus_MasterRead(1, 1, 100, buf, 2, 0), MODBUS_EXC_FUNCTION);
  EXPECT_EQ(Modbus_MasterRead(1, 1, 100, buf, 2, 0), MODBUS_EXC_VALUE);
  EXPECT_EQ(Requests().size(), 3u);
}

TEST_F(ModbusMasterTest, WritesRegistersAndChecksTheEcho) {
  // A request takes 11 bytes: 7 of header with the byte count, 2 of data, 2 of CRC. The second
  // reply confirms 2 registers although 1 was written, which must be reported although its CRC is
  // right.
  Script({{11, {0x01, 0x10, 0x00, 0x64, 0x00, 0x01, 0x40, 0x16}}, {11, Rtu({0x01, 0x10, 0x00, 0x64, 0x00, 0x02})}});
  const uint8_t data[2] = {0x34, 0x12};
  EXPECT_EQ(Modbus_MasterWrite(1, 1, 100, data, 2, 0), 0);
  EXPECT_EQ(Modbus_MasterWrite(1, 1, 100, data, 2, 0), MODBUS_EXC_VALUE);
  std::vector<Bytes> seen = Requests();
  ASSERT_EQ(seen.size(), 2u);
  // The bytes 34 12 in memory go out as 12 34, the reverse of the swap done when reading.
  EXPECT_EQ(seen[0], (Bytes{0x01, 0x10, 0x00, 0x64, 0x00, 0x01, 0x02, 0x12, 0x34, 0xA3, 0x03}));
}

TEST_F(ModbusMasterTest, AsciiReadOfInputRegisters) {
  const std::string reply = ":010402ABCD81\r\n";  // 1 + 4 + 2 + 0xAB + 0xCD = 0x17F: LRC 0x81
  // The ASCII request has 17 characters: a colon, 12 digits for 6 bytes, 2 for the LRC, CR and LF.
  Script({{17, Bytes(reply.begin(), reply.end())}});
  uint8_t buf[2] = {};
  EXPECT_EQ(Modbus_MasterRead(1, 1, 7, buf, 2, Modbus_Options(MODBUS_KIND_REGISTERS, MODBUS_AREA_INPUT, MODBUS_ASCII)),
            0);
  EXPECT_EQ(buf[0], 0xCD);
  EXPECT_EQ(buf[1], 0xAB);
  std::vector<Bytes> seen = Requests();
  ASSERT_EQ(seen.size(), 1u);
  // 1 + 4 + 7 + 1 = 0x0D, so the LRC is 0xF3.
  const std::string req = ":010400070001F3\r\n";
  EXPECT_EQ(seen[0], Bytes(req.begin(), req.end()));
}

TEST_F(ModbusMasterTest, LongBitReadGoesInPiecesToTheirPlaces) {
  std::vector<Step> steps;
  // One request asks for at most 1920 bits here, so 4000 bits become 1920 + 1920 + 160, which is
  // 240, 240 and 20 bytes.
  for (uint16_t bits : {1920, 1920, 160}) {
    Bytes reply{0x01, 0x01, static_cast<uint8_t>(bits / 8)};
    // Each reply is filled with its own number, 1 to 3, so the buffer shows which piece landed
    // where.
    for (int i = 0; i < bits / 8; ++i) reply.push_back(static_cast<uint8_t>(steps.size() + 1));
    steps.push_back({8, Rtu(reply)});
  }
  Script(steps);
  // 4000 bits fill 500 bytes; the last one is a guard.
  std::vector<uint8_t> buf(501, 0xEE);
  EXPECT_EQ(Modbus_MasterRead(1, 1, 0, buf.data(), 4000, Modbus_Options(MODBUS_KIND_BITS, MODBUS_AREA_OUTPUT, MODBUS_RTU)),
            0);
  std::vector<Bytes> seen = Requests();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0], Rtu({0x01, 0x01, 0x00, 0x00, 0x07, 0x80}));  // 0, 1920
  EXPECT_EQ(seen[1], Rtu({0x01, 0x01, 0x07, 0x80, 0x07, 0x80}));  // 1920, 1920
  EXPECT_EQ(seen[2], Rtu({0x01, 0x01, 0x0F, 0x00, 0x00, 0xA0}));  // 3840, 160
  EXPECT_EQ(buf[0], 1);
  EXPECT_EQ(buf[239], 1);
  EXPECT_EQ(buf[240], 2);
  // The third piece starts at 2 x 240 = 480 and ends at 499.
  EXPECT_EQ(buf[480], 3);
  EXPECT_EQ(buf[499], 3);
  EXPECT_EQ(buf[500], 0xEE);
}

TEST_F(ModbusMasterTest, PortsThatAreNoStartedMasterAnswer225) {
  uint8_t buf[2] = {};
  EXPECT_EQ(Modbus_MasterRead(0, 1, 100, buf, 2, 0), MODBUS_ERR_PORT);
  // The role alone is not enough: the port must also have been started.
  ASSERT_EQ(Modbus_SetRole(0, MODBUS_ROLE_MASTER), 1);
  EXPECT_EQ(Modbus_MasterWrite(0, 1, 100, buf, 2, 0), MODBUS_ERR_PORT);  // never started
  EXPECT_EQ(Modbus_MasterRead(5, 1, 100, buf, 2, 0), MODBUS_ERR_PORT);
  // Kind 2 does not exist and input areas cannot be written. Both are refused before anything is
  // sent, as the quiet line at the end shows.
  EXPECT_EQ(Modbus_MasterRead(1, 1, 100, buf, 2, Modbus_Options(2, 0, 0)), MODBUS_EXC_FUNCTION);
  EXPECT_EQ(Modbus_MasterWrite(1, 1, 100, buf, 2, Modbus_Options(0, MODBUS_AREA_INPUT, 0)), MODBUS_EXC_FUNCTION);
  EXPECT_TRUE(PtyWait_Quiet(pair_.master));
}

// ---- system-variable helpers ------------------------------------------------------------

TEST_F(ModbusMasterTest, ReadVarsFillConsecutiveVariables) {
  Script({{8, Rtu({0x01, 0x03, 0x04, 0x11, 0x22, 0x33, 0x44})}});
  // Each variable takes one byte, so 4 variables need 2 registers. Within a register the low byte
  // comes first: 11 22 gives 0x22, then 0x11.
  EXPECT_EQ(Modbus_ReadVarsFromSlave(1, 2000, 4, 1, 10, 0), 0);
  EXPECT_EQ(Requests()[0], Rtu({0x01, 0x03, 0x00, 0x0A, 0x00, 0x02}));
  EXPECT_EQ(SysVar_Get(2000), 0x22);
  EXPECT_EQ(SysVar_Get(2001), 0x11);
  EXPECT_EQ(SysVar_Get(2002), 0x44);
  EXPECT_EQ(SysVar_Get(2003), 0x33);
  EXPECT_EQ(SysVar_Get(2004), 0.0);
}

TEST_F(ModbusMasterTest, WriteVarsSendSaturatedBytes) {
  Script({{13, Rtu({0x01, 0x10, 0x00, 0x05, 0x00, 0x02})}});
  SysVar_Set(1600, 300.0);
  SysVar_Set(1601, -4.0);
  SysVar_Set(1602, 7.9);
  // 300 is limited to 255, -4 to 0, and 7.9 is cut to 7. Three bytes are padded with a zero to two
  // registers, sent high byte first as 00 FF and 00 07.
  EXPECT_EQ(Modbus_WriteVarsToSlave(1, 1600, 3, 1, 5, 0), 0);
  EXPECT_EQ(Requests()[0], Rtu({0x01, 0x10, 0x00, 0x05, 0x00, 0x02, 0x04, 0x00, 0xFF, 0x00, 0x07}));
  // A negative count is refused, and so is a range that touches 1499 or 2500: 2498 with 3
  // variables would end at 2500.
  EXPECT_EQ(Modbus_WriteVarsToSlave(1, 1600, -1, 1, 5, 0), 2);
  EXPECT_EQ(Modbus_WriteVarsToSlave(1, 2498, 3, 1, 5, 0), 2);
  EXPECT_EQ(Modbus_WriteVarsToSlave(1, 1499, 1, 1, 5, 0), 2);
  EXPECT_EQ(Modbus_ReadVarsFromSlave(1, 2497, 4, 1, 5, 0), 2);
}

TEST(ModbusFloatConvert, ModesAndRefusals) {
  struct Case {
    std::vector<double> bytes;
    int mode;
    int rc;
    double value;
  };
  // The source variables hold one byte each, lowest first: 00 00 80 3F is 0x3F800000, or 1.0. Mode
  // 0 reads a float, 1 and 2 a signed and an unsigned 16-bit number, 3 and 4 the same with 32
  // bits. An unknown mode, or a byte count that does not suit the mode, returns 2.
  const Case cases[] = {
      {{0x00, 0x00, 0x80, 0x3F}, 0, 0, 1.0},
      {{0xFF, 0xFF}, 1, 0, -1.0},
      {{0xFF, 0xFF}, 2, 0, 65535.0},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 3, 0, -1.0},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 4, 0, 4294967295.0},
      {{0x34, 0x12}, 2, 0, 0x1234},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 5, 2, 0},
      {{0xFF, 0xFF}, 0, 2, 0},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 1, 2, 0},
  };
  for (const Case& c : cases) {
    // -7.0 matches no expected result, so it shows that a refused conversion leaves the target
    // alone.
    SysVar_Set(1700, -7.0);
    for (size_t i = 0; i < c.bytes.size(); ++i) SysVar_Set(1800 + static_cast<int>(i), c.bytes[i]);
    EXPECT_EQ(Modbus_FloatConvert(1700, 1800, static_cast<int>(c.bytes.size()), c.mode), c.rc) << c.mode;
    EXPECT_EQ(SysVar_Get(1700), c.rc == 0 ? c.value : -7.0) << c.mode;
  }
  // The source would run from 2497 to 2500, one past the end; in the next call the target itself
  // is past it.
  EXPECT_EQ(Modbus_FloatConvert(1700, 2497, 4, 0), 2);
  EXPECT_EQ(Modbus_FloatConvert(2500, 1800, 2, 1), 2);
  EXPECT_EQ(SysVar_Get(1700), -7.0);
  for (int n = 1700; n < 1810; ++n) SysVar_Set(n, 0.0);
}

}  // namespace
