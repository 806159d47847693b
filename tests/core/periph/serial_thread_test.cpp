// The serial stand-in as the host runs it (sandbox ptys with the copier) and
// the receiver as a real thread on the real clock.
#include <gtest/gtest.h>
#include <sched.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/machine/param_table.h"
#include "core/periph/serial.h"
#include "platform/pty_ports.h"
#include "platform/threads.h"
#include "tests/support/sandbox.h"

namespace {

class SerialPortsTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    gParamTable[PARAM_SERIAL_SPEED0].value = 4;
    gParamTable[PARAM_SERIAL_SPEED1].value = 2;
    ASSERT_EQ(PtyPorts_Prepare(), 0);
    ASSERT_GE(Serial_OpenSP0(), 0);
    ASSERT_GE(Serial_OpenSP1(), 0);
  }
  void TearDown() override {
    Serial_Close(gSerialFd0.exchange(-1));
    Serial_Close(gSerialFd1.exchange(-1));
    PtyPorts_Shutdown();
    SandboxTest::TearDown();
  }
  // Bounded wait for a condition (the copier and the receiver run on their own).
  template <class F>
  static bool WaitFor(F done, int limitMs = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }
};

TEST_F(SerialPortsTest, ControllerOutputLandsInThePortFiles) {
  const std::string a = "to SP0\r\n", b = std::string("to SP1\x00\x1a", 8);
  EXPECT_EQ(Serial_Write(gSerialFd0.load(), a.data(), a.size()), static_cast<int>(a.size()));
  EXPECT_EQ(Serial_Write(gSerialFd1.load(), b.data(), b.size()), static_cast<int>(b.size()));
  EXPECT_TRUE(WaitFor([&] { return ReadText("/tmp/ttySP0.out") == a && ReadText("/tmp/ttySP1.out") == b; }))
      << ReadText("/tmp/ttySP0.out") << "|" << ReadText("/tmp/ttySP1.out");
}

TEST_F(SerialPortsTest, ReceiverThreadDeliversLineWrittenOnMaster) {
  gSerialLineReady = 0;
  gSerialReceiverStop = 0;
  pthread_t t{};
  Thread_SetRealtimeAllowed(false);  // a test never competes at real-time priority
  ASSERT_EQ(Thread_Start("serial_rx", Serial_LineReceiverThread, nullptr, SCHED_RR, 40, false, &t), 0);
  const std::string scan = "ABC";
  ASSERT_EQ(Pty_WriteAll(PtyPorts_Master(0), scan.data(), scan.size()), 0);
  bool got = WaitFor([] { return gSerialLineReady.load(std::memory_order_acquire) == 1; });
  std::string line = gSerialLine;  // read after the acquire
  gSerialReceiverStop = 1;
  pthread_join(t, nullptr);
  gSerialReceiverStop = 0;
  ASSERT_TRUE(got);
  EXPECT_EQ(line, "ABC");
}

}  // namespace
