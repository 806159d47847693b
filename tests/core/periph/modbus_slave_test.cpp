// Modbus slave: requests written on the master end of a pty pair whose slave
// is the sandbox's dev/ttySP1, answered by the running stack (receive thread,
// task, handlers, image); the write checks and the key register also on
// in-memory frames.
#include <gtest/gtest.h>
#include <termios.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "core/control/control_loop.h"
#include "core/periph/modbus_app.h"
#include "core/machine/param_table.h"
#include "core/periph/modbus_master.h"
#include "core/periph/modbus_slave.h"
#include "core/periph/serial.h"
#include "platform/pty_ports.h"
#include "tests/fakes/fake_kit_keys.h"
#include "tests/support/pty_wait.h"
#include "tests/support/sandbox.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Adds the CRC low byte first, as the line carries it: 01 03 19 64 00 02 gets 82 88.
Bytes Rtu(Bytes frame) {
  uint16_t crc = Modbus_Crc16(frame.data(), frame.size());
  frame.push_back(static_cast<uint8_t>(crc & 0xFF));
  frame.push_back(static_cast<uint8_t>(crc >> 8));
  return frame;
}

Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

// memcpy copies the bit pattern without breaking the aliasing rules: -2.5f gives 0xC0200000.
uint32_t FloatBits(float f) {
  uint32_t u = 0;
  std::memcpy(&u, &f, 4);
  return u;
}

// Parameters 0..499 writable by default: level 0, wide limits, value 0.
void ResetParams() {
  for (int p = 0; p < PARAM_COUNT; ++p) {
    ParamRecord& r = gParamTable[static_cast<size_t>(p)];
    r.value = 0.0;
    // Wide enough for every value that the tests expect to be accepted, including the key value
    // 65549.
    r.min = -1e6;
    r.max = 1e6;
    r.level = 0;
  }
  // Feed and recorded keys are shared by the whole process just like the table, so the fixtures
  // reset them before and after each test.
  gMeasuredFeed = 0.0;
  FakeKitKeys_Reset();
}

class ModbusSlaveTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    ResetParams();
    gParamTable[267].value = 4;  // ttySP1 opens at 115200; the start sets 9600
    ASSERT_EQ(Pty_OpenPair(pair_), 0);
    ASSERT_EQ(Pty_LinkAt(pair_, "/dev/ttySP1"), 0);
    ASSERT_GE(Serial_OpenSP1(), 0);
    // Set before the start; the read tests expect it as the float 0x449A522B.
    gParamTable[0].value = 1234.5678;
    ASSERT_EQ(Modbus_Init(1, 9600, 8, 0, 0, 50), MODBUS_STARTED);
    EXPECT_EQ(Modbus_GetAddress(1), 1);
    termios t{};
    ASSERT_EQ(tcgetattr(gSerialFd1.load(), &t), 0);
    EXPECT_EQ(cfgetospeed(&t), B9600);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
  }
  void TearDown() override {
    // The stack is stopped first, because its threads use the descriptor that is closed next.
    EXPECT_EQ(Modbus_TestShutdown(), 1);
    Serial_Close(gSerialFd1.exchange(-1));
    Pty_ClosePair(pair_);
    ResetParams();
    SandboxTest::TearDown();
  }

  // One request in one write; the reply is read with a bounded wait and must
  // be followed by silence.
  Bytes Ask(const Bytes& request, size_t replyLength) {
    // A pause on the line ends an RTU frame, so the request goes out in one piece.
    EXPECT_EQ(Pty_WriteAll(pair_.master, request.data(), request.size()), 0);
    Bytes reply = PtyWait_Read(pair_.master, replyLength);
    // Catches bytes beyond replyLength, and leaves the line idle so that the next request starts a
    // new frame.
    EXPECT_TRUE(PtyWait_Quiet(pair_.master));
    return reply;
  }
  // A request that must get no reply.
  // It also waits until the slave has ended and taken that frame, so the
  // next request cannot join it on a loaded machine.
  void AskNoReply(const Bytes& request) {
    // Taken before the write: a fast slave could end the frame before a later sample, and the wait
    // would then see no change.
    uint32_t ended = Modbus_FramesEnded(1);
    EXPECT_EQ(Pty_WriteAll(pair_.master, request.data(), request.size()), 0);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Two things must happen: the counter moves when the frame has ended, and the buffer is empty
    // once it has been taken. The deadline keeps a stuck slave from hanging the test; the checks
    // below then fail.
    while ((Modbus_FramesEnded(1) == ended || Modbus_RxLength(1) != 0) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_NE(Modbus_FramesEnded(1), ended);
    EXPECT_EQ(Modbus_RxLength(1), 0u);
    EXPECT_TRUE(PtyWait_Quiet(pair_.master, 100));
  }

  PtyPair pair_;
};

TEST_F(ModbusSlaveTest, ReadsParameterFloatInBothFramings) {
  // Parameter p sits at registers 6500 + 2p and 6501 + 2p, low half first. 0x1964 is 6500, so
  // parameter 0, 0x449A522B, comes back as 52 2B 44 9A.
  EXPECT_EQ(Ask({0x01, 0x03, 0x19, 0x64, 0x00, 0x02, 0x82, 0x88}, 9),
            (Bytes{0x01, 0x03, 0x04, 0x52, 0x2B, 0x44, 0x9A, 0x29, 0xE8}));
  // The ASCII reply has 19 characters: a colon, 14 digits for 7 bytes, 2 for the LRC, CR and LF.
  EXPECT_EQ(Ask(FromText(":0103196400027D\r\n"), 19), FromText(":010304522B449A9D\r\n"));
}

TEST_F(ModbusSlaveTest, ReadsMeasuredFeedAndZerosPastTheWindows) {
  gMeasuredFeed = 1500.7;
  // 0x2710 is register 10000. The reply holds 0x44BB8000, which is 1500.0, so the fraction of the
  // feed is dropped; the two registers after it read as zero.
  EXPECT_EQ(Ask({0x01, 0x03, 0x27, 0x10, 0x00, 0x04, 0x4F, 0x78}, 13),
            (Bytes{0x01, 0x03, 0x08, 0x80, 0x00, 0x44, 0xBB, 0x00, 0x00, 0x00, 0x00, 0x76, 0xE8}));

  // Parameter 499 is at 6500 + 2 x 499 = 7498 and 7499. Registers 7500 and 7501 lie past the
  // parameters and read as zero, without an exception.
  gParamTable[499].value = -2.5;  // 0xC0200000
  Bytes reply = Ask(Rtu({0x01, 0x03, 0x1D, 0x4A, 0x00, 0x04}), 13);  // 7498..7501
  EXPECT_EQ(reply, Rtu({0x01, 0x03, 0x08, 0x00, 0x00, 0xC0, 0x20, 0x00, 0x00, 0x00, 0x00}));
}

TEST_F(ModbusSlaveTest, WritesHalfAParameterAndReadWritesAnother) {
  // Function 6 on the low half of parameter 0: the high half stays 0x449A.
  Bytes write6 = Rtu({0x01, 0x06, 0x19, 0x64, 0x00, 0x00});
  EXPECT_EQ(Ask(write6, 8), write6);
  // 0x449A522B with its low half cleared is 0x449A0000, which is 1232.0.
  EXPECT_DOUBLE_EQ(gParamTable[0].value.load(), 1232.0);

  // Function 23: read 6502..6503 (old parameter 1), then write 7.25 there.
  gParamTable[1].value = 2.5;  // 0x40200000
  // 7.25 is 0x40E80000; its low half goes out first, as in a read.
  uint32_t nv = FloatBits(7.25f);
  Bytes rw = Rtu({0x01, 0x17, 0x19, 0x66, 0x00, 0x02, 0x19, 0x66, 0x00, 0x02, 0x04,
                  static_cast<uint8_t>(nv >> 8), static_cast<uint8_t>(nv), static_cast<uint8_t>(nv >> 24),
                  static_cast<uint8_t>(nv >> 16)});
  // The reply carries 2.5, so the read half is served from the value before the write.
  EXPECT_EQ(Ask(rw, 9), Rtu({0x01, 0x17, 0x04, 0x00, 0x00, 0x40, 0x20}));
  EXPECT_DOUBLE_EQ(gParamTable[1].value.load(), 7.25);
}

TEST_F(ModbusSlaveTest, ExceptionReplies) {
  struct Case {
    Bytes request;
    Bytes reply;
  };
  // Code 1 answers an unknown function, code 3 a bad value or length. 0x1234 is neither of the two
  // coil values 0xFF00 and 0x0000. 200 registers would need 400 bytes, more than a one-byte count
  // can hold: 400 - 256 = 144 = 0x90.
  const Case cases[] = {
      {Rtu({0x01, 0x07}), {0x01, 0x87, 0x01, 0x82, 0x30}},
      {Rtu({0x01, 0x04, 0x00, 0x00, 0x00, 0x01}), {0x01, 0x84, 0x03, 0x03, 0x01}},
      {Rtu({0x01, 0x05, 0x00, 0x10, 0x12, 0x34}), {0x01, 0x85, 0x03, 0x02, 0x91}},
      {Rtu({0x01, 0x10, 0x19, 0x64, 0x00, 0xC8, 0x90}), {0x01, 0x90, 0x03, 0x0C, 0x01}},
      // Byte count 4 with only two data bytes sent.
      {Rtu({0x01, 0x10, 0x19, 0x64, 0x00, 0x02, 0x04, 0x00, 0x00}), Rtu({0x01, 0x90, 0x03})},
      // Function 36 with more data announced than the request holds.
      {Rtu({0x01, 0x24, 0x00, 0x05, 0xAA}), Rtu({0x01, 0xA4, 0x03})},
  };
  for (const Case& c : cases) EXPECT_EQ(Ask(c.request, c.reply.size()), c.reply);

  // The last argument is the first register that no longer exists. A read of 6999 and 7000 crosses
  // it and is refused whole with code 2, as is a write to 7000 itself.
  Modbus_SetOutputLimits(1, 65536, 7000);
  EXPECT_EQ(Ask(Rtu({0x01, 0x03, 0x1B, 0x57, 0x00, 0x02}), 5), Rtu({0x01, 0x83, 0x02}));  // 6999..7000
  EXPECT_EQ(Ask(Rtu({0x01, 0x06, 0x1B, 0x58, 0x00, 0x00}), 5), Rtu({0x01, 0x86, 0x02}));  // 7000
}

TEST_F(ModbusSlaveTest, OtherAddressAndBadChecksumGetNoReply) {
  AskNoReply(Rtu({0x02, 0x03, 0x19, 0x64, 0x00, 0x02}));
  Bytes bad = Rtu({0x01, 0x03, 0x19, 0x64, 0x00, 0x02});
  // One flipped bit in the CRC makes an otherwise good request invalid.
  bad.back() ^= 0x01;
  AskNoReply(bad);
  // A normal answer here shows that the two ignored frames left nothing in the buffer.
  EXPECT_EQ(Ask({0x01, 0x03, 0x19, 0x64, 0x00, 0x02, 0x82, 0x88}, 9),
            (Bytes{0x01, 0x03, 0x04, 0x52, 0x2B, 0x44, 0x9A, 0x29, 0xE8}));
}

TEST_F(ModbusSlaveTest, CoilsReadZeroAndEchoFunctionsReturnTheirData) {
  // Ten coils take two bytes in the reply.
  EXPECT_EQ(Ask(Rtu({0x01, 0x01, 0x00, 0x00, 0x00, 0x0A}), 7), Rtu({0x01, 0x01, 0x02, 0x00, 0x00}));
  Bytes coil = Rtu({0x01, 0x05, 0x00, 0x03, 0xFF, 0x00});
  EXPECT_EQ(Ask(coil, 8), coil);
  // Function 15 is answered with the start and count alone, not with the data.
  EXPECT_EQ(Ask(Rtu({0x01, 0x0F, 0x00, 0x00, 0x00, 0x0A, 0x02, 0xFF, 0x03}), 8),
            Rtu({0x01, 0x0F, 0x00, 0x00, 0x00, 0x0A}));
  EXPECT_EQ(Ask(Rtu({0x01, 0x25, 0x00, 0x03, 0x0A, 0x0B, 0x0C}), 9), Rtu({0x01, 0x25, 0x00, 0x03, 0x0A, 0x0B, 0x0C}));

  // The largest echo fits both framings: 250 data bytes.
  Bytes big{0x01, 0x24, 0x00, 250};
  // With 4 bytes before the data and 2 of CRC this makes 256, the most an RTU frame may have.
  for (int i = 0; i < 250; ++i) big.push_back(static_cast<uint8_t>(i));
  EXPECT_EQ(Ask(Rtu(big), 256), Rtu(big));
}

TEST_F(ModbusSlaveTest, KeyRegisterPostsOneKeyAndSavesNothing) {
  // A known pattern fills the settings file, so that a save of any kind would show in the
  // comparison at the end.
  const Bytes setting(SETTING_FILE_SIZE, 0x5A);
  WriteBytes(SETTING_FILE_PATH, setting);
  // 65549.0 at 6908: key 13, pressed.
  EXPECT_EQ(Ask({0x01, 0x10, 0x1A, 0xFC, 0x00, 0x02, 0x04, 0x06, 0x80, 0x47, 0x80, 0x7C, 0xEE}, 8),
            (Bytes{0x01, 0x10, 0x1A, 0xFC, 0x00, 0x02, 0x86, 0xE0}));
  // Register 6908 is 6500 + 2 x 204, so parameter 204. 65549 is 0x1000D: the low half 13 is the
  // key and the high half 1 means pressed.
  EXPECT_DOUBLE_EQ(gParamTable[204].value.load(), 65549.0);
  EXPECT_EQ(FakeKitKeys_Calls(), (std::vector<std::pair<int, int>>{{13, 1}}));
  EXPECT_EQ(ReadBytes(SETTING_FILE_PATH), setting);
}

TEST_F(ModbusSlaveTest, SlavePortRefusesMasterCalls) {
  uint8_t buf[2] = {};
  // The port is running, but as a slave, and both master calls answer with the port error.
  EXPECT_EQ(Modbus_MasterRead(1, 1, 100, buf, 2, 0), MODBUS_ERR_PORT);
  EXPECT_EQ(Modbus_MasterWrite(1, 1, 100, buf, 2, 0), MODBUS_ERR_PORT);
  EXPECT_EQ(Modbus_Init(1, 9600, 8, 0, 0, 50), 5);  // already running
}

// ---- refused writes on in-memory frames ----------------------------------------------

class ModbusWriteCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetParams();
    // No port is started in this fixture, so the register semaphores that a start would make are
    // created by hand.
    ASSERT_EQ(Modbus_CreateRegisterSems(), 0);
    rec_ = gModbusPorts[1];
    rec_.port = 1;  // state stays 0xFF: replies are built but not sent
  }
  void TearDown() override {
    EXPECT_EQ(Modbus_TestShutdown(), 1);
    ResetParams();
  }
  // Runs one request through the slave without a line. The frame has no CRC, and the reply
  // overwrites the request in the same record, so expected replies have none either.
  Bytes Dispatch(const Bytes& request) {
    std::copy(request.begin(), request.end(), rec_.frame.begin());
    rec_.frameLength = static_cast<uint16_t>(request.size());
    Modbus_SlaveDispatch(&rec_);
    return Bytes(rec_.frame.begin(), rec_.frame.begin() + rec_.frameLength);
  }
  // Function 16 from register start with floats, low half first.
  static Bytes WriteFloats(uint16_t start, std::initializer_list<uint32_t> words) {
    // One float is 2 registers and 4 bytes, which is where the factors 2 and 4 come from. The high
    // byte of the count is fixed at 0.
    Bytes r{0x01, 0x10, static_cast<uint8_t>(start >> 8), static_cast<uint8_t>(start), 0x00,
            static_cast<uint8_t>(words.size() * 2), static_cast<uint8_t>(words.size() * 4)};
    for (uint32_t w : words) {
      // The low half is sent first, each half high byte first: 1.0, 0x3F800000, becomes 00 00 3F
      // 80.
      for (uint32_t half : {w & 0xFFFFu, w >> 16}) {
        r.push_back(static_cast<uint8_t>(half >> 8));
        r.push_back(static_cast<uint8_t>(half));
      }
    }
    return r;
  }
  ModbusPort rec_{};
};

TEST_F(ModbusWriteCheckTest, RefusedWritesChangeNothing) {
  const uint32_t nan = FloatBits(std::numeric_limits<float>::quiet_NaN());
  const uint32_t inf = FloatBits(std::numeric_limits<float>::infinity());
  struct Case {
    const char* what;
    uint16_t start;
    std::initializer_list<uint32_t> words;
    int param;      // parameter whose record the case changes, -1 none
    double max;
    int32_t level;
  };
  // The cases cover a value that is no finite number, one above the limit and one whose level is
  // too high. In "second of two fails" 1.0 suits parameter 0 but 9.0 is above the 5.0 allowed for
  // parameter 1, so neither may be written.
  const Case cases[] = {
      {"NaN", 6500, {nan}, -1, 0, 0},
      {"infinite", 6502, {inf}, -1, 0, 0},
      {"above max", 6500, {FloatBits(5000.0f)}, 0, 2000.0, 0},
      {"level above the write level", 6502, {FloatBits(1.0f)}, 1, 1e6, 1},
      {"second of two fails", 6500, {FloatBits(1.0f), FloatBits(9.0f)}, 1, 5.0, 0},
      {"key NaN", 6908, {nan}, -1, 0, 0},
      {"key above the write level", 6908, {FloatBits(65549.0f)}, 204, 1e6, 1},
  };
  for (const Case& c : cases) {
    // Also undoes the limit and level that the previous case changed.
    ResetParams();
    gParamTable[0].value = 10.0;
    gParamTable[1].value = 2.0;
    gParamTable[204].value = 3.0;
    if (c.param >= 0) {
      gParamTable[static_cast<size_t>(c.param)].max = c.max;
      gParamTable[static_cast<size_t>(c.param)].level = c.level;
    }
    // 0x40 registers are 64, two for each of 32 parameters.
    Dispatch({0x01, 0x03, 0x19, 0x64, 0x00, 0x40});  // refresh 0..31 into the image
    Dispatch({0x01, 0x03, 0x1A, 0xFC, 0x00, 0x02});  // and 204
    // Copied after the two reads, since they themselves change the image; from here on a
    // difference can only come from the refused write.
    ModbusRegisterMap before = gModbusRegisterMap;
    EXPECT_EQ(Dispatch(WriteFloats(c.start, c.words)), (Bytes{0x01, 0x90, 0x03})) << c.what;
    EXPECT_EQ(gParamTable[0].value.load(), 10.0) << c.what;
    EXPECT_EQ(gParamTable[1].value.load(), 2.0) << c.what;
    EXPECT_EQ(gParamTable[204].value.load(), 3.0) << c.what;
    // Compares the whole image, so a stray write to any register shows, not just one to the
    // addressed ones.
    EXPECT_EQ(std::memcmp(&before, &gModbusRegisterMap, sizeof before), 0) << c.what;
    EXPECT_TRUE(FakeKitKeys_Calls().empty()) << c.what;
  }
}

TEST_F(ModbusWriteCheckTest, KeyIgnoresParameterLimitsAndSaturates) {
  gParamTable[204].max = 10.0;  // a key code is no setting
  EXPECT_EQ(Dispatch(WriteFloats(6908, {FloatBits(65549.0f)})), (Bytes{0x01, 0x10, 0x1A, 0xFC, 0x00, 0x02}));
  EXPECT_EQ(Dispatch(WriteFloats(6908, {FloatBits(-5.0f)})), (Bytes{0x01, 0x10, 0x1A, 0xFC, 0x00, 0x02}));
  EXPECT_EQ(Dispatch(WriteFloats(6908, {FloatBits(1e20f)})), (Bytes{0x01, 0x10, 0x1A, 0xFC, 0x00, 0x02}));
  // The value is limited to what 32 bits hold and then split, low half as key, high half as state:
  // -5 becomes 0 and 0, and 1e20 becomes 0xFFFF and 0xFFFF.
  EXPECT_EQ(FakeKitKeys_Calls(), (std::vector<std::pair<int, int>>{{13, 1}, {0, 0}, {0xFFFF, 0xFFFF}}));
  // Parameter 204 written from 6906 is an ordinary setting: limits apply, no key.
  EXPECT_EQ(Dispatch(WriteFloats(6906, {FloatBits(1.0f), FloatBits(65549.0f)})), (Bytes{0x01, 0x90, 0x03}));
  // Registers 6906 to 6909 are parameters 203 and 204. 65549 is above the limit of 10 set here, so
  // the write is refused and the key count stays at 3.
  EXPECT_EQ(FakeKitKeys_Calls().size(), 3u);
}

TEST_F(ModbusWriteCheckTest, ShortFramesAreRefusedNotOverread) {
  // Each frame ends before the fields its function needs: a read without its count, a write
  // without its byte count, and a function 23 that announces 2 data bytes but holds 1.
  EXPECT_EQ(Dispatch({0x01, 0x03, 0x19}), (Bytes{0x01, 0x83, 0x03}));
  EXPECT_EQ(Dispatch({0x01, 0x10, 0x19, 0x64, 0x00, 0x01}), (Bytes{0x01, 0x90, 0x03}));
  EXPECT_EQ(Dispatch({0x01, 0x17, 0x19, 0x64, 0x00, 0x01, 0x19, 0x64, 0x00, 0x01, 0x02, 0x00}),
            (Bytes{0x01, 0x97, 0x03}));
  // One byte has no function code to answer with, so the error comes back as the return value;
  // hence the direct call instead of the helper.
  rec_.frameLength = 1;
  EXPECT_EQ(Modbus_SlaveDispatch(&rec_), MODBUS_ERR_FRAME);
}

}  // namespace
