// Modbus link layer: framing, port configuration, frame reception from the
// receive buffer, and the semaphores (one test runs two threads on one).
#include <gtest/gtest.h>
#include <termios.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

#include "core/periph/modbus_app.h"
#include "core/periph/modbus_link.h"
#include "core/periph/modbus_sem.h"
#include "core/periph/modbus_slave.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Encodes into a full-size buffer, then shrinks it to the returned length. A return of 0 gives an
// empty vector, which the round-trip test checks for.
Bytes Encode(uint8_t framing, const Bytes& frame) {
  Bytes out(MODBUS_FRAME_SIZE);
  out.resize(Modbus_EncodeFrame(framing, frame.data(), frame.size(), out.data(), out.size()));
  return out;
}

Bytes FromText(const std::string& s) { return Bytes(s.begin(), s.end()); }

class ModbusLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A copy of the port record, so that the framing, frame and length found by reception land
    // here and not in the global table.
    rec_ = gModbusPorts[1];
    rec_.port = 1;
    Modbus_CheckPortConfig(1, 9600, 8, 0, 0);  // clears the receive buffer
  }
  void TearDown() override { EXPECT_EQ(Modbus_TestShutdown(), 1); }

  // Puts the raw bytes into port 1's receive buffer as the serial side would, then takes one frame
  // out of it. Bytes left in the buffer by an earlier call would come first, so tests check that
  // it ends empty.
  int Receive(const Bytes& raw) {
    Modbus_RxAppend(1, raw.data(), raw.size());
    return Modbus_ReceiveFrame(&rec_);
  }
  // Only the first frameLength bytes belong to the last frame; the array is larger.
  Bytes Frame() const { return Bytes(rec_.frame.begin(), rec_.frame.begin() + rec_.frameLength); }

  ModbusPort rec_{};
};

// ---- framing -------------------------------------------------------------------------------

TEST_F(ModbusLinkTest, KnownChecksumsAndEncodings) {
  const Bytes req{0x01, 0x03, 0x00, 0x00, 0x00, 0x01};
  // The checksum is 0x0A84 and goes out low byte first, as 84 0A.
  EXPECT_EQ(Encode(MODBUS_RTU, req), (Bytes{0x01, 0x03, 0x00, 0x00, 0x00, 0x01, 0x84, 0x0A}));
  // The LRC is the two's complement of the byte sum: 1 + 3 + 1 = 5, and 0x100 - 5 = 0xFB.
  EXPECT_EQ(Modbus_Lrc(req.data(), req.size()), 0xFB);
  EXPECT_EQ(Encode(MODBUS_ASCII, req), FromText(":010300000001FB\r\n"));
  EXPECT_EQ(Modbus_CheckFrame(Encode(MODBUS_RTU, req).data(), 8), 0);
  uint8_t b = 0;
  EXPECT_EQ(Modbus_HexToByte(reinterpret_cast<const uint8_t*>("A7"), &b), 0);
  EXPECT_EQ(b, 0xA7);
  // Lower-case hex digits are refused, not converted.
  EXPECT_EQ(Modbus_HexToByte(reinterpret_cast<const uint8_t*>("a7"), &b), -1);
}

TEST_F(ModbusLinkTest, EncodeThenReceiveRoundTripsEveryLengthInBothFramings) {
  // The fixed seed gives the same bytes on each run, so a failing length can be repeated.
  std::mt19937 rng(20240611);
  for (uint8_t framing : {MODBUS_RTU, MODBUS_ASCII}) {
    for (size_t len = 1; len <= MODBUS_DATA_SIZE; ++len) {
      Bytes frame(len);
      for (uint8_t& x : frame) x = static_cast<uint8_t>(rng());
      Bytes line = Encode(framing, frame);
      ASSERT_FALSE(line.empty()) << len;
      // A one-byte frame is too short only in RTU. In ASCII it takes 7 characters (colon, two
      // digits, two LRC digits, CR, LF) and is received.
      if (framing == MODBUS_RTU && len < 2) {
        EXPECT_EQ(Receive(line), MODBUS_ERR_FRAME);  // 3 bytes on the line are below the minimum
        continue;
      }
      ASSERT_EQ(Receive(line), 0) << "framing " << int(framing) << " length " << len;
      // The test never sets the framing in rec_, so reception must have worked it out from the
      // bytes.
      EXPECT_EQ(rec_.framing, framing);
      EXPECT_EQ(Frame(), frame);
      EXPECT_EQ(Modbus_RxLength(1), 0u);
    }
  }
}

// ---- configuration -------------------------------------------------------------------------

TEST_F(ModbusLinkTest, PortConfigurationTable) {
  struct Case {
    int port;
    uint32_t speed;
    int bits, parity, stop;
    int rc;
    uint32_t t35;
  };
  // The return codes name the refused setting: 1 speed, 2 data bits, 3 parity, 4 stop bits, 5
  // port. T3.5 is 3.5 character times: 9 bits x 3.5 / 9600 = 3281 us, and 11 bits with even parity
  // and two stop bits give 4010 us. At 19200 the 1640.6 us round to 1641; the two faster speeds
  // here use a fixed 1750 us.
  const Case cases[] = {
      {1, 9600, 8, 0, 0, 0, 3281},  {1, 19200, 8, 0, 0, 0, 1641}, {1, 38400, 8, 0, 0, 0, 1750},
      {1, 9600, 8, 2, 1, 0, 4010},  {1, 115200, 8, 0, 2, 0, 1750}, {1, 4800, 8, 0, 0, 1, 0},
      {1, 230400, 8, 0, 0, 1, 0},   {1, 14400, 8, 0, 0, 1, 0},    {1, 9600, 7, 0, 0, 2, 0},
      {1, 9600, 8, 1, 0, 3, 0},     {1, 9600, 8, 0, 3, 4, 0},     {0, 9600, 8, 0, 0, 5, 0},
      {2, 9600, 8, 0, 0, 5, 0},     {4, 9600, 8, 0, 0, 5, 0},
  };
  for (const Case& c : cases) {
    // Junk goes in before each case to show that an accepted configuration empties the port's
    // buffer.
    uint8_t junk[5] = {1, 2, 3, 4, 5};
    Modbus_RxAppend(1, junk, sizeof junk);
    EXPECT_EQ(Modbus_CheckPortConfig(c.port, c.speed, c.bits, c.parity, c.stop), c.rc)
        << c.port << " " << c.speed << " " << c.bits << " " << c.parity << " " << c.stop;
    if (c.rc == 0) {
      EXPECT_EQ(Modbus_T35Us(c.port), c.t35) << c.speed;
      EXPECT_EQ(Modbus_RxLength(c.port), 0u);
    }
    // Puts port 1 back to a known state, so junk left behind by a refused case does not reach the
    // next one.
    Modbus_CheckPortConfig(1, 9600, 8, 0, 0);
  }
  EXPECT_EQ(Modbus_IsPortEnabled(1, 1), 1);
  EXPECT_EQ(Modbus_IsPortEnabled(0, 0), 0);
  EXPECT_EQ(Modbus_IsPortEnabled(1, 0), 0);
}

TEST_F(ModbusLinkTest, LineRecordCarriesSpeedParityAndStopBits) {
  termios t{};
  // Each of these would damage binary data: ICRNL turns 0x0D into 0x0A, ISTRIP clears bit 7, and
  // IXON swallows 0x11 and 0x13. They are set first so that the function has something to clear.
  t.c_iflag = ICRNL | ISTRIP | IXON;
  t.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
  ASSERT_EQ(Modbus_BuildLineRecord(t, 38400, 2, 1), 0);
  EXPECT_EQ(cfgetospeed(&t), B38400);
  EXPECT_EQ(cfgetispeed(&t), B38400);
  // CSIZE is a field of several bits, so it is masked and compared as a whole.
  EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  // PARENB without PARODD means even parity, here asked for with parity 2; CSTOPB stands for two
  // stop bits.
  EXPECT_TRUE(t.c_cflag & PARENB);
  EXPECT_FALSE(t.c_cflag & PARODD);
  EXPECT_TRUE(t.c_cflag & CSTOPB);
  EXPECT_EQ(t.c_iflag & (ICRNL | ISTRIP | IXON), 0u);  // binary frames pass untouched
  EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);

  termios u{};
  ASSERT_EQ(Modbus_BuildLineRecord(u, 57600, 0, 0), 0);
  EXPECT_EQ(cfgetospeed(&u), B57600);
  EXPECT_FALSE(u.c_cflag & (PARENB | CSTOPB));
  // An unsupported speed gives 1, the same code as in Modbus_CheckPortConfig.
  EXPECT_EQ(Modbus_BuildLineRecord(u, 14400, 0, 0), 1);
}

TEST_F(ModbusLinkTest, ConfigurationAccessorsKnowOnlyFourPorts) {
  EXPECT_EQ(Modbus_GetRole(1), MODBUS_ROLE_SLAVE);
  EXPECT_EQ(Modbus_GetAddress(1), 1);
  uint8_t retries = 0;
  EXPECT_EQ(Modbus_GetTimeout(1, &retries), 100);
  EXPECT_EQ(retries, 10);
  // Ports run from 0 to 3. Outside that range a setter returns 0, while the getters answer 255 for
  // the role, 0 for the address and null for the record.
  EXPECT_EQ(Modbus_SetRole(4, MODBUS_ROLE_MASTER), 0);
  EXPECT_EQ(Modbus_GetRole(4), 255);
  EXPECT_EQ(Modbus_GetAddress(-1), 0);
  EXPECT_EQ(Modbus_GetPort(4), nullptr);
  EXPECT_EQ(Modbus_SetAddress(3, 9), 1);
  EXPECT_EQ(Modbus_GetAddress(3), 9);
}

// ---- reception -----------------------------------------------------------------------------

TEST_F(ModbusLinkTest, ReceiveFrameCases) {
  // A refused frame must also leave the buffer, or its bytes would be joined to the next one.
  EXPECT_EQ(Receive({1, 2, 3}), MODBUS_ERR_FRAME);
  EXPECT_EQ(Modbus_RxLength(1), 0u);

  ASSERT_EQ(Receive(FromText(":010300000001FB\r\n")), 0);
  EXPECT_EQ(rec_.framing, MODBUS_ASCII);
  EXPECT_EQ(Frame(), (Bytes{1, 3, 0, 0, 0, 1}));

  // The right LRC is FB. A bad checksum empties the buffer just as a bad length does.
  EXPECT_EQ(Receive(FromText(":010300000001FC\r\n")), MODBUS_ERR_CHECKSUM);
  EXPECT_EQ(Modbus_RxLength(1), 0u);

  ASSERT_EQ(Receive({1, 3, 0, 0, 0, 1, 0x84, 0x0A}), 0);
  EXPECT_EQ(rec_.framing, MODBUS_RTU);
  EXPECT_EQ(Frame(), (Bytes{1, 3, 0, 0, 0, 1}));

  EXPECT_EQ(Receive({1, 3, 0, 0, 0, 1, 0x0A, 0x84}), MODBUS_ERR_CHECKSUM);  // CRC bytes swapped
  // An RTU frame has at most 256 bytes, so 300 are refused for their length, before the checksum
  // matters.
  EXPECT_EQ(Receive(Bytes(300, 0x11)), MODBUS_ERR_FRAME);
  EXPECT_EQ(Modbus_RxLength(1), 0u);

  // The port number in the record is what reception goes by; 4 is one past the last port.
  ModbusPort far = rec_;
  far.port = 4;
  EXPECT_EQ(Modbus_ReceiveFrame(&far), MODBUS_ERR_PORT);
}

TEST_F(ModbusLinkTest, ReceiveBufferRestartsWhenFullAndDropsOverflow) {
  Bytes big(600, 0x22);
  // When a block is larger than the space left, the part that fits is kept and the rest dropped;
  // the return value is the number of bytes taken.
  EXPECT_EQ(Modbus_RxAppend(1, big.data(), big.size()), MODBUS_FRAME_SIZE);
  EXPECT_EQ(Modbus_RxLength(1), MODBUS_FRAME_SIZE);
  uint8_t more[3] = {1, 2, 3};
  EXPECT_EQ(Modbus_RxAppend(1, more, 3), 3u);  // a full buffer starts again
  EXPECT_EQ(Modbus_RxLength(1), 3u);
}

// ---- semaphores ----------------------------------------------------------------------------

TEST_F(ModbusLinkTest, SemaphoreCountsPendTimesOutAndStopsAtTheTop) {
  ModbusSem* s = Modbus_SemCreate(0);
  ASSERT_NE(s, nullptr);
  uint8_t err = 0;
  // The count is 0, so the wait runs out and err becomes 1.
  Modbus_SemPend(s, 5, &err);
  EXPECT_EQ(err, 1);

  // The count is limited to 16 bits: from 65534 one post reaches 65535, and the next is refused
  // with 1 and leaves it there.
  Modbus_SemSet(s, 65534, &err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(Modbus_SemPost(s), 0);
  EXPECT_EQ(Modbus_SemPost(s), 1);
  EXPECT_EQ(Modbus_SemCount(s), 65535);

  Modbus_SemSet(s, 2, &err);
  // Accept never waits. It returns the count from before the take, so 2, 1 and then 0, and at 0 it
  // takes nothing.
  EXPECT_EQ(Modbus_SemAccept(s), 2);
  EXPECT_EQ(Modbus_SemAccept(s), 1);
  EXPECT_EQ(Modbus_SemAccept(s), 0);
  EXPECT_EQ(Modbus_SemCount(s), 0);

  Modbus_SemPost(s);
  Modbus_SemPend(s, 5, &err);
  EXPECT_EQ(err, 0);
  EXPECT_EQ(Modbus_SemCount(s), 0);

  // A null semaphore reports the same error as a time-out.
  Modbus_SemPend(nullptr, 1, &err);
  EXPECT_EQ(err, 1);
}

TEST_F(ModbusLinkTest, TwoThreadsPostingAndPendingKeepTheCount) {
  // Equal numbers of posts and pends must bring the count back to 3. An update lost between the
  // two threads would show as another final count or as a time-out.
  ModbusSem* s = Modbus_SemCreate(3);
  ASSERT_NE(s, nullptr);
  constexpr int kRounds = 10000;
  std::thread poster([s] {
    for (int i = 0; i < kRounds; ++i) Modbus_SemPost(s);
  });
  int timeouts = 0;
  std::thread taker([s, &timeouts] {
    for (int i = 0; i < kRounds; ++i) {
      uint8_t err = 0;
      Modbus_SemPend(s, 500, &err);
      // err is 1 for a time-out, so the sum counts them. A plain int is enough because it is read
      // only after the join.
      timeouts += err;
    }
  });
  poster.join();
  taker.join();
  EXPECT_EQ(timeouts, 0);
  EXPECT_EQ(Modbus_SemCount(s), 3);
}

TEST_F(ModbusLinkTest, UsedUpPoolRefusesTheStartAndStartsNothing) {
  int made = 0;
  while (Modbus_SemCreate(0)) ++made;
  EXPECT_EQ(made, MODBUS_SEM_POOL_SIZE);
  // With no semaphore left the start must give up with 5 and leave no thread and no published
  // semaphore pointer behind.
  EXPECT_EQ(Modbus_Init(1, 9600, 8, 0, 0, 50), 5);
  EXPECT_EQ(Modbus_LiveThreads(), 0);
  EXPECT_EQ(gModbusPortSems[1].frame.load(), nullptr);
  EXPECT_EQ(gModbusRegisterSem.load(), nullptr);
}

TEST_F(ModbusLinkTest, StartRefusesBadConfigurationAndMissingDevice) {
  // The first three calls return the codes of the configuration check; the fourth passes it and
  // fails on the device. The free count at the end shows that no refused start keeps a semaphore.
  EXPECT_EQ(Modbus_Init(1, 4800, 8, 0, 0, 50), 1);
  EXPECT_EQ(Modbus_Init(1, 9600, 8, 1, 0, 50), 3);
  EXPECT_EQ(Modbus_Init(0, 9600, 8, 0, 0, 50), 5);
  EXPECT_EQ(Modbus_Init(1, 9600, 8, 0, 0, 50), 5);  // ttySP1 is not open here
  EXPECT_EQ(Modbus_LiveThreads(), 0);
  EXPECT_EQ(Modbus_SemFreeCount(), MODBUS_SEM_POOL_SIZE);
}

}  // namespace
