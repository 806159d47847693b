// The tool-centre-point marker file on the first USB disk while the GUI's USB
// check replaces the mount list: the program-run thread reads the first
// mount while the check rewrites the list (cleared, then filled), and only
// the mount lock keeps the run thread from a half-written list. The check's
// cleared-list seam lets a test read just when the list is empty.
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "core/periph/usb_disk.h"
#include "planner/rtcp_mode.h"
#include "tests/fakes/call_log.h"
#include "tests/support/sandbox.h"
#include "tests/support/wait_until.h"

namespace {

// True while thread `tid` of this process sleeps in a futex wait: the only
// wait on the reader's way to the mount entry is the mount lock's.
bool WaitsOnAFutex(pid_t tid) {
  std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/syscall");
  long number = -1;
  return in >> number && number == SYS_futex;
}

// The program-run thread's reader, started by the USB check's cleared-list
// seam (the check holds the mount lock and has not refilled the list yet).
// The seam returns once the reader has read the first mount (it returned)
// or waits for the lock; either happens without fail, and the wait for it
// only bounds a hang.
struct ClearedListReader {
  std::thread thread;
  std::atomic<pid_t> tid{0};
  std::atomic<bool> done{false}, made{false};
  std::atomic<bool> waitedForTheRefill{false};
} gReader;

void ReadWithTheListCleared() {
  gReader.thread = std::thread([] {
    gReader.tid = static_cast<pid_t>(::syscall(SYS_gettid));
    Rtcp_OpenFile();
    gReader.made = Rtcp_FileIsOpen();
    Rtcp_CloseFile();
    gReader.done = true;
  });
  const bool settled = Test_WaitUntil([] {
    const pid_t tid = gReader.tid.load();
    return gReader.done.load() || (tid != 0 && WaitsOnAFutex(tid));
  });
  gReader.waitedForTheRefill = settled && !gReader.done.load();
}

class RtcpUsbThreaded : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    gUsbCount = 0;
    Usb_SetFolderHook(nullptr);
    Usb_SetChangeHook(nullptr);
    Usb_SetClearedHook(nullptr);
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

// The run thread switches the mode on just while the check has cleared the
// list for its refill (a disk stays mounted before and after): it waits for
// the lock and makes the file on the new list's first disk. A read of the
// list past its lock sees the cleared entry and makes no file, every time.
TEST_F(RtcpUsbThreaded, MarkerFileAfterTheRefillWhenSwitchedOnWhileTheListIsCleared) {
  struct Case {
    const char* before;
    const char* after;
    const char* file;  // on the first disk of `after`
  };
  for (const Case c : {Case{"sdb1", "sda1 sdb1", "/udisk-sda1/rtcp.txt"},
                       Case{"sda1 sdb1", "sdb1", "/udisk-sdb1/rtcp.txt"}}) {
    SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
    Mounted(c.before);
    Usb_Poll();
    std::filesystem::remove(Host("/udisk-sda1/rtcp.txt"));
    std::filesystem::remove(Host("/udisk-sdb1/rtcp.txt"));
    gReader.tid = 0;
    gReader.done = gReader.made = gReader.waitedForTheRefill = false;
    Usb_SetClearedHook(ReadWithTheListCleared);
    Mounted(c.after);
    Usb_Poll();
    Usb_SetClearedHook(nullptr);
    ASSERT_TRUE(gReader.thread.joinable()) << "the check did not clear the list";
    gReader.thread.join();
    EXPECT_TRUE(gReader.waitedForTheRefill.load()) << "the reader did not wait for the mount lock";
    EXPECT_TRUE(gReader.made.load());
    EXPECT_TRUE(Exists(c.file));
  }
}

}  // namespace
