// The simulated motion card core, driven through the motion port as the
// machine core drives it: banks, strobes, ignored accesses, the record FIFO,
// driver requests, time and the model hooks.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/motion_port.h"
#include "platform/owner_mutex.h"
#include "platform/sim_card.h"
#include "tests/fakes/virtual_clock.h"

namespace {

class SimCardTest : public ::testing::Test {
 protected:
  void SetUp() override { Start(SimCardConfig{}); }
  void TearDown() override { SimCard_Reset(); }

  // Also called from within a test to change the configuration. The reset comes before the open
  // because the device can be open only once, and such a test has not closed it.
  void Start(const SimCardConfig& cfg) {
    VirtualClock_Reset();
    SimCard_Reset(cfg);
    fd_ = MotionPort_Open(MOTION_DEVICE_PATH, O_RDWR | O_NONBLOCK);
    ASSERT_GE(fd_, 0);
  }
  void Write(uint32_t reg, uint32_t value) {
    CardRegRecord r{reg, value};
    ASSERT_EQ(MotionPort_Ioctl(fd_, MOTION_REQ_WRITE_REG, &r), 0);
  }
  uint32_t Read(uint32_t reg) {
    // The filler makes a request that succeeds without storing an answer show up as 0xDEAD instead
    // of a plausible 0.
    CardRegRecord r{reg, 0xDEAD};
    EXPECT_EQ(MotionPort_Ioctl(fd_, MOTION_REQ_READ_REG, &r), 0);
    return r.value;
  }
  // A 32-bit counter spans two 16-bit registers, upper half in the higher one: 0xFFFF and 0xFFFB
  // make 0xFFFFFFFB, which is -5 when signed.
  uint32_t Read32(uint32_t lowReg) { return (Read(lowReg + 1) << 16) | Read(lowReg); }

  int fd_ = -1;
};

TEST_F(SimCardTest, BanksFollowTheSelectionAndStrobesLoadCounters) {
  // Register 1 selects the axis whose bank the following per-axis writes reach, so the two writes
  // to register 2 do not overwrite each other.
  Write(1, 2);
  Write(2, 0x1234);  // axis 2's configuration word A
  Write(24, 0x5555);  // global
  Write(1, 4);
  Write(2, 0x0042);
  EXPECT_EQ(SimCard_WrittenReg(2, 2), 0x1234);
  EXPECT_EQ(SimCard_WrittenReg(4, 2), 0x0042);
  EXPECT_EQ(SimCard_WrittenReg(0, 24), 0x5555);

  // Position preset of axis 3 by the bit-3 strobe, read back high first.
  Write(10, 0xFFFB);
  Write(11, 0xFFFF);
  // 3 | 8 is 11: the low bits select axis 3 and bit 3 loads registers 10 and 11 into its position.
  Write(1, 3 | 8);
  Write(1, 3);
  EXPECT_EQ(static_cast<int32_t>(Read32(2)), -5);
  Write(1, 1);
  EXPECT_EQ(Read32(2), 0u) << "other axes keep their counters";

  // Handwheel counter by the bit-5 strobe; the clear strobe is only counted.
  Write(10, 7);
  Write(11, 0);
  // The same two registers feed the handwheel counter, read back at 8 and 9; no axis needs to be
  // selected.
  Write(1, 0x20);
  Write(1, 0x40);
  Write(1, 0x40);
  EXPECT_EQ(Read32(8), 7u);
  EXPECT_EQ(SimCard_ClearStrobes(), 2);
}

TEST_F(SimCardTest, OddAccessesAreIgnoredAndLogged) {
  // The selection itself is accepted and logged as 5; it is the per-axis write after it that finds
  // no bank and is dropped.
  Write(1, 5);  // no axis 5
  Write(4, 99);
  Write(300, 1);
  Write(30, 0x12345);  // the card keeps 16 bits, the log the value as passed
  EXPECT_EQ(Read(13), 0u);
  EXPECT_EQ(Read(200), 0u) << "unwritten read registers read 0";

  const auto log = SimCard_Log();
  // Four writes and two reads: ignored accesses are logged too, in call order.
  ASSERT_EQ(log.size(), 6u);
  EXPECT_FALSE(log[0].ignored);
  EXPECT_TRUE(log[1].ignored);
  EXPECT_EQ(log[1].axis, 5);
  EXPECT_TRUE(log[2].ignored);
  EXPECT_FALSE(log[3].ignored);
  EXPECT_EQ(log[3].value, 0x12345u);
  EXPECT_EQ(SimCard_WrittenReg(0, 30), 0x2345);
  EXPECT_TRUE(log[4].ignored) << "per-axis read with no axis selected";
  // The 99 must not have landed in the bank of some real axis.
  for (int a = 0; a < SIM_AXES; ++a) EXPECT_EQ(SimCard_WrittenReg(a, 4), 0);
}

TEST_F(SimCardTest, LogRecordsWhetherTheMotionLockWasHeld) {
  OwnerMutex motion{OWNER_MUTEX_MOTION, "motion"};
  Write(1, 1);
  {
    std::lock_guard lock(motion);
    Write(1, 1);
    Write(2, 3);
    Write(54, 1);
  }
  // Register 54 is global, so writing it without the lock is logged as such but not counted as an
  // unlocked axis access.
  Write(54, 1);
  const auto log = SimCard_Log();
  ASSERT_EQ(log.size(), 5u);
  EXPECT_FALSE(log[0].motionHeld);
  EXPECT_TRUE(log[1].motionHeld && log[2].motionHeld && log[3].motionHeld);
  EXPECT_TRUE(log[2].perAxis);
  EXPECT_FALSE(log[3].perAxis);
  EXPECT_EQ(SimCard_UnlockedAxisAccesses(), 1) << "only the first select was made without the lock";
}

TEST_F(SimCardTest, RecordFifoKeepsCapacityOverflowAndHighWater) {
  std::array<uint8_t, MOTION_RECORD_SIZE> rec{};
  // Three records more than fit. The pushes still return 0; the loss shows only in the overflow
  // flag.
  for (int i = 0; i < SIM_FIFO_CAPACITY + 3; ++i) {
    rec[0] = static_cast<uint8_t>(i);
    ASSERT_EQ(MotionPort_Ioctl(fd_, MOTION_REQ_PUSH_RECORD, rec.data()), 0);
  }
  EXPECT_EQ(Read(15), static_cast<uint32_t>(SIM_FIFO_CAPACITY));
  EXPECT_TRUE(SimCard_FifoOverflow());
  // Counts accepted records only, not the three that were dropped.
  EXPECT_EQ(SimCard_RecordsReceived(), static_cast<uint64_t>(SIM_FIFO_CAPACITY));

  // A model that begins two records: register 15 follows, the mark stays.
  SimModel m;
  m.name = "begin-two";
  // The hook runs while the model is being added, which is why register 15 is lower right after
  // SimCard_AddModel.
  m.reset = [](SimCardState& s, void*) {
    std::array<uint8_t, MOTION_RECORD_SIZE> out{};
    Sim_FifoPop(s, out);
    Sim_FifoPop(s, out);
  };
  ASSERT_EQ(SimCard_AddModel(m), 0);
  EXPECT_EQ(Read(15), static_cast<uint32_t>(SIM_FIFO_CAPACITY - 2));
  EXPECT_EQ(SimCard_FifoHighWater(), SIM_FIFO_CAPACITY);
  ASSERT_TRUE(SimCard_FifoPeek(0, rec));
  // Records 0 and 1 were popped, so number 2 is now the oldest: the queue gives up its front, and
  // overflow had dropped the newest.
  EXPECT_EQ(rec[0], 2);
}

TEST_F(SimCardTest, DriverRequests) {
  // Neither on nor off has been requested yet.
  EXPECT_EQ(SimCard_SwitchState(), -1);
  EXPECT_EQ(MotionPort_Ioctl(fd_, MOTION_REQ_SWITCH_ON, nullptr), 0);
  EXPECT_EQ(SimCard_SwitchState(), 1);
  EXPECT_EQ(MotionPort_Ioctl(fd_, MOTION_REQ_SWITCH_OFF, nullptr), 0);
  EXPECT_EQ(SimCard_SwitchState(), 0);

  // Encoder: scripted words first, then the added deltas, cleared by a read.
  SimCard_QueueEncoderWord(0x12340003);
  SimCard_AddEncoderDelta(-2);
  uint32_t word = 0;
  MotionPort_Ioctl(fd_, MOTION_REQ_ENCODER_DELTA, &word);
  EXPECT_EQ(word, 0x12340003u);
  MotionPort_Ioctl(fd_, MOTION_REQ_ENCODER_DELTA, &word);
  // The delta of -2 comes as a 16-bit word with the upper half zero, whereas a scripted word
  // passes unchanged in all 32 bits.
  EXPECT_EQ(word, 0xFFFEu);
  MotionPort_Ioctl(fd_, MOTION_REQ_ENCODER_DELTA, &word);
  EXPECT_EQ(word, 0u);

  CardRegRecord led{7, 1};
  MotionPort_Ioctl(fd_, MOTION_REQ_LED, &led);
  led = {33, 1};
  MotionPort_Ioctl(fd_, MOTION_REQ_LED, &led);
  led = {7, 0};
  MotionPort_Ioctl(fd_, MOTION_REQ_LED, &led);
  EXPECT_FALSE(SimCard_Led(7));
  const auto leds = SimCard_LedLog();
  ASSERT_EQ(leds.size(), 2u) << "index 33 is no LED";
  EXPECT_EQ(leds[0].index, 7);
  EXPECT_EQ(leds[0].on, 1);
  EXPECT_EQ(leds[1].on, 0);

  // The value itself is the argument here, not a pointer to it.
  EXPECT_EQ(MotionPort_IoctlValue(fd_, MOTION_REQ_SPINDLE_ANALOG, 1500), 0);
  EXPECT_EQ(SimCard_SpindleAnalog(), 1500u);

  SimCard_PushDriverKey(0x85);
  MotionPort_Ioctl(fd_, MOTION_REQ_DRIVER_KEY, &word);
  EXPECT_EQ(word, 0x85u);
  // A key is handed out once; an empty queue reads 0.
  MotionPort_Ioctl(fd_, MOTION_REQ_DRIVER_KEY, &word);
  EXPECT_EQ(word, 0u);
}

TEST_F(SimCardTest, RequestErrors) {
  errno = 0;
  // The pointer is valid, so the unknown request number alone causes the error.
  EXPECT_EQ(MotionPort_Ioctl(fd_, 0x4629, &fd_), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(MotionPort_Ioctl(fd_, MOTION_REQ_READ_REG, nullptr), -1);
  EXPECT_EQ(errno, EFAULT);
  CardRegRecord r{0, 0};
  EXPECT_EQ(MotionPort_Ioctl(fd_ + 100, MOTION_REQ_READ_REG, &r), -1);
  EXPECT_EQ(errno, EBADF);
  EXPECT_EQ(MotionPort_Open(MOTION_DEVICE_PATH, O_RDWR), -1) << "one device";
  EXPECT_EQ(errno, EBUSY);
  EXPECT_EQ(MotionPort_Open("/dev/motion2", O_RDWR), -1);
  EXPECT_EQ(errno, ENOENT);
  for (const auto& e : SimCard_Log()) EXPECT_TRUE(e.ignored);

  // Closed first, as an open device would answer EBUSY and hide the error set on the next line.
  ASSERT_EQ(MotionPort_Close(fd_), 0);
  SimCard_FailNextOpen(ENXIO);
  EXPECT_EQ(MotionPort_Open(MOTION_DEVICE_PATH, O_RDWR), -1);
  EXPECT_EQ(errno, ENXIO);
  fd_ = MotionPort_Open(MOTION_DEVICE_PATH, O_RDWR);
  EXPECT_GE(fd_, 0) << "the knob fails one open only";
  // The open in SetUp and the last one; refused opens are not counted.
  EXPECT_EQ(SimCard_OpenCount(), 2);
}

TEST_F(SimCardTest, BoardWordsComeFromTheConfiguration) {
  SimCardConfig cfg;
  cfg.boardModel = BoardVariantC;
  cfg.firmware = 0x201A;
  cfg.panelType = 3;
  // Replaces the card that SetUp started with the default configuration.
  Start(cfg);
  EXPECT_EQ(Read(243), BoardVariantC);
  EXPECT_EQ(Read(241), 0x201Au);
  EXPECT_EQ(Read(245), 3u);
  EXPECT_EQ(Read(240), cfg.boardId);
}

struct ModelTrace {
  std::vector<std::string> calls;
};

TEST_F(SimCardTest, ModelsAdvanceInOrderAndTickRegistersFollowTime) {
  // The hooks capture nothing and reach the trace because it is static. It therefore outlives a
  // run of the test and is cleared first.
  static ModelTrace trace;
  trace.calls.clear();
  auto make = [](const char* name) {
    SimModel m;
    m.name = name;
    // The cast only fits the name to the void pointer; advance reads it back as const.
    m.ctx = const_cast<char*>(name);
    m.advance = [](SimCardState& s, int64_t from, int64_t to, void* ctx) {
      trace.calls.push_back(std::string(static_cast<const char*>(ctx)) + " " + std::to_string(from) + "-" +
                            std::to_string(to) + "@" + std::to_string(s.nowUs));
    };
    m.afterWrite = [](SimCardState& s, int axis, uint32_t reg, uint16_t value, void*) {
      // A model answering a write: register 0 write shows up as status bit 0.
      if (reg == 0 && axis == -1) Sim_ReadWord(s, -1, 0) = value & 1u;
    };
    m.beforeRead = [](SimCardState&, int, uint32_t reg, uint16_t& value, void*) {
      if (reg == 27) value = 0xA5;
    };
    return m;
  };
  // The order of adding is the order in which the models advance, as the trace shows.
  ASSERT_EQ(SimCard_AddModel(make("records")), 0);
  ASSERT_EQ(SimCard_AddModel(make("status")), 0);

  // The clock alone calls no model; the next register read carries the card forward. 12345 us at
  // 100 us per tick give 123 whole ticks.
  VirtualClock_Advance(12'345);
  EXPECT_EQ(Read32(101), 123u) << "100 us per tick";
  // Read32 makes two reads, but the first has used up the passed time, so each model is called
  // once.
  ASSERT_EQ(trace.calls.size(), 2u);
  // The card's nowUs already stands at the end of the step when a model is called.
  EXPECT_EQ(trace.calls[0], "records 0-12345@12345");
  EXPECT_EQ(trace.calls[1], "status 0-12345@12345");
  Read(101);
  EXPECT_EQ(trace.calls.size(), 2u) << "no time passed, no advance";

  Write(0, 1);
  EXPECT_EQ(Read(0), 1u);
  EXPECT_EQ(Read(27), 0xA5u);

  VirtualClock_Reset(0);  // a clock set back does not run the sim backwards
  EXPECT_EQ(SimCard_ElapsedUs(), 12'345);
}

TEST(SimCardRealTime, ElapsedFollowsTheMonotonicClockScaled) {
  SimCardConfig cfg;
  cfg.time = SimTime::Real;
  cfg.realScale = 0.5;
  SimCard_Reset(cfg);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const int64_t e = SimCard_ElapsedUs();
  // The sleep lasts at least 20 ms, which at half speed is 10000 us; one is taken off for
  // rounding.
  EXPECT_GE(e, 10'000 - 1);
  // The bound is a full second of card time, since a busy machine may sleep far longer than asked.
  EXPECT_LT(e, 20'000 * 50) << "scaled, not raw";
  // There is no fixture to do this, and the next test should not inherit real time.
  SimCard_Reset();
}

}  // namespace
