// The tool-centre-point marker file on the first USB disk while the GUI's USB
// check replaces the mount list: the program-run thread reads the first
// mount while the check rewrites the list (cleared, then filled), and only
// the mount lock keeps the run thread from a half-written list.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/periph/usb_disk.h"
#include "planner/rtcp_mode.h"
#include "tests/fakes/call_log.h"
#include "tests/support/sandbox.h"

namespace {

class RtcpUsbThreaded : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    gUsbCount = 0;
    Usb_SetFolderHook(nullptr);
    Usb_SetChangeHook(nullptr);
    std::filesystem::create_directories(Host("/udisk-sda1"));
    std::filesystem::create_directories(Host("/udisk-sdb1"));
    FakeCalls_Reset();
  }
  void TearDown() override {
    Rtcp_CloseFile();
    SandboxTest::TearDown();
  }
  // Kernel tables with the listed partitions mounted.
  void Mounted(const std::string& devices) {
    std::string stats = "  31       0 mtdblock0 120 0 960 10 0 0 0 0 0 10 10\n";
    std::string mounts = "rootfs / rootfs rw 0 0\n";
    int minor = 0;
    for (const std::string d : {"sda1", "sdb1"}) {
      stats += "   8      " + std::to_string(minor++) + " " + d + " 51 0 408 12 0 0 0 0 0 12 12\n";
      if (devices.find(d) != std::string::npos) mounts += "/dev/" + d + " /udisk-" + d + " vfat rw 0 0\n";
    }
    WriteFile("/proc/diskstats", stats);
    WriteFile("/proc/mounts", mounts);
  }
};

// The GUI thread's check sees two disks, then one, then two again (every
// change rewrites the whole list) while the run thread switches the mode on
// again and again: a disk stays mounted throughout, so every switch makes
// the file; a list read half-written (cleared, not yet filled) makes none.
TEST_F(RtcpUsbThreaded, MarkerFileWhileTheMountListChanges) {
  Mounted("sdb1");
  Usb_Poll();
  ASSERT_EQ(gUsbCount.load(), 1);
  std::atomic<bool> done{false};
  std::atomic<int> switches{0}, made{0};
  std::thread run([&] {
    while (!done.load()) {
      Rtcp_OpenFile();
      ++switches;
      if (Rtcp_FileIsOpen()) ++made;
      Rtcp_CloseFile();
    }
  });
  // The half-written list lasts a few instructions of each check, and the
  // ThreadSanitizer does not see an unlocked read of it (other locks both
  // threads pass on their way order them): 20,000 switches (at most three
  // seconds) show such a read in about every second run.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  for (int polls = 0; (std::chrono::steady_clock::now() < end && switches.load() < 20000) || switches.load() < 20;
       ++polls) {
    Mounted(polls % 2 == 0 ? "sda1 sdb1" : "sdb1");
    Usb_Poll();
  }
  done = true;
  run.join();
  EXPECT_EQ(made.load(), switches.load());
}

}  // namespace
