// USB disk detection: the kernel tables, a disk pulled from under a run, the
// program following its disk, and the change hook of the screens.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/machine/machine_state.h"
#include "core/periph/usb_disk.h"
#include "platform/fmt.h"
#include "screens/management/file_manager.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_alarm.h"
#include "tests/support/run_words.h"
#include "tests/support/sandbox.h"

namespace {

using Names = std::vector<std::string>;

// Checks how Usb_Poll turns the kernel's disk and mount tables into the list of mounted disks, and
// what a change of that list does to the loaded program, the file manager's folder and a running
// job. A test writes both tables, polls, and then reads the globals, the raised alarms and the
// recorded calls. Polls react to the difference from the one before, so the order of table changes
// and polls matters. All of this state is global, which is why SetUp puts it back to "no disk, no
// program, idle".
class UsbTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    gUsbCount = 0;
    std::memset(gUsbMounts, 0, sizeof gUsbMounts);
    gUsbProgramDisk = -1;
    gProgramPath[0] = '\0';
    FileMgr_SetDir("", STORAGE_LOCAL);
    // The file manager's folder, as the file manager registers it.
    Usb_SetFolderHook([](const char* dir) { FileMgr_SetDir(dir, STORAGE_USB); });
    // The hook outlives a test, so one left registered would run in the polls of the next.
    Usb_SetChangeHook(nullptr);
    gMachineMode = 0;
    // Any value other than 1 would do: the test that pulls the disk expects 1 here afterwards.
    gBreakSlot = 5;
    Test_SetRunState(RunState::Idle);
    Test_SetPauseRequest(PauseRequest::None);
    gRaisedAlarms.clear();
    FakeCalls_Reset();
  }

  // Disk table lines for the devices and mount lines for the mounted ones.
  void Tables(const std::vector<std::string>& devices, const std::vector<std::string>& mounted) {
    // The tables also hold a flash device that is no sd disk, so each poll has to pass over it.
    std::string stats = "  31       0 mtdblock0 120 0 960 10 0 0 0 0 0 10 10\n";
    int minor = 0;
    for (const auto& d : devices) stats += "   8      " + std::to_string(minor++) + " " + d + " 51 0 408 12 0 0 0 0 0 12 12\n";
    WriteFile("/proc/diskstats", stats);
    std::string mounts = "rootfs / rootfs rw 0 0\n/dev/mtdblock1 /mnt/nand1-1 yaffs2 rw 0 0\n";
    // A partition is mounted at "/udisk-" plus its device name, the form the tests expect in the
    // mount list.
    for (const auto& m : mounted) mounts += "/dev/" + m + " /udisk-" + m + " vfat rw,relatime 0 0\n";
    WriteFile("/proc/mounts", mounts);
  }

  // Only sets the path; the disk index of the program follows at a poll or is set by the test.
  static void Program(const char* path) { Fmt_CopyTo(gProgramPath, sizeof gProgramPath, path); }
  static std::string Mount(int i) { return gUsbMounts[i]; }
};

TEST_F(UsbTest, MountedPartitionsOfTheFirstEightSdDevicesCount) {
  // sda and sdb are listed but not mounted, so only sda1 counts.
  Tables({"sda", "sda1", "sdb"}, {"sda1"});
  Usb_Poll();
  EXPECT_EQ(gUsbCount.load(), 1);
  EXPECT_EQ(Mount(0), "/udisk-sda1");
  // Status bit 75 follows the presence of a disk: 1 here, 0 once none is left.
  EXPECT_EQ(FakeCalls_LastArgs("Status_SetBit"), (std::vector<double>{75, 1}));

  // sdi is ninth in the disk table but first in the mount table. It must be left out by its place
  // among the devices, and then sda takes entry 0.
  Tables({"sda", "sdb", "sdc", "sdd", "sde", "sdf", "sdg", "sdh", "sdi"},
         {"sdi", "sda", "sdb", "sdc", "sdd", "sde", "sdf", "sdg", "sdh"});
  Usb_Poll();
  EXPECT_EQ(gUsbCount.load(), 8);
  EXPECT_EQ(Mount(0), "/udisk-sda") << "mount-table order; the ninth device is not considered";
  for (int i = 0; i < USB_MOUNT_MAX; ++i) EXPECT_NE(Mount(i), "/udisk-sdi");

  // A device name too long for a mount entry, a mount of a device the disk
  // table does not list and a mount from elsewhere count for nothing.
  WriteFile("/proc/diskstats", "   8 0 sdaverylongname1 1 2\n   8 1 sda1 1 2\n");
  WriteFile("/proc/mounts",
            "/dev/sdaverylongname1 /udisk-sdaverylongname1 vfat rw 0 0\n/dev/sdz1 /udisk-sdz1 vfat rw 0 0\n"
            "/dev/mmcblk0p1 /udisk-sda1 vfat rw 0 0\n");
  Usb_Poll();
  EXPECT_EQ(gUsbCount.load(), 0);
  EXPECT_EQ(FakeCalls_LastArgs("Status_SetBit"), (std::vector<double>{75, 0}));
}

TEST_F(UsbTest, UnreadableTablesMeanNoDisk) {
  Tables({"sda1"}, {"sda1"});
  Usb_Poll();
  ASSERT_EQ(gUsbCount.load(), 1);
  // Only the mount table goes; the list must become empty rather than keep the last good reading.
  std::filesystem::remove(Host("/proc/mounts"));
  Usb_Poll();
  EXPECT_EQ(gUsbCount.load(), 0);
  EXPECT_EQ(Mount(0), "");
}

TEST_F(UsbTest, PullingTheDiskOfARunningProgramPausesIt) {
  WriteFile("/udisk-sda1/parts/a.nc", "G0 X1\n");
  Tables({"sda", "sda1"}, {"sda1"});
  Program("/udisk-sda1/parts/a.nc");
  Usb_Poll();
  // The poll found the program's path below the first mount, so index 0 ties the program to that
  // disk.
  ASSERT_EQ(gUsbProgramDisk.load(), 0);
  gMachineMode = 8;
  Test_SetRunState(RunState::Running);

  // The disk leaves both tables while the program runs: one alarm and a pause request must follow.
  Tables({}, {});
  Usb_Poll();
  ASSERT_EQ(gRaisedAlarms.size(), 1u);
  EXPECT_EQ(gRaisedAlarms[0].code, 19);
  EXPECT_EQ(gRaisedAlarms[0].line, -1);
  EXPECT_EQ(gBreakSlot.load(), 1);
  EXPECT_EQ(Run_PauseRequest(), 1.0);
  EXPECT_EQ(gUsbProgramDisk.load(), -1);
  EXPECT_STREQ(gProgramPath, "/udisk-sda1/parts/a.nc") << "the paused run keeps its path";
  EXPECT_EQ(gUsbCount.load(), 0);

  // Paused now. Another disk without the file: the path stays cut below its
  // mount; back as sdb1: the program follows it there.
  Test_SetRunState(RunState::Paused);
  Tables({"sdc", "sdc1"}, {"sdc1"});
  Usb_Poll();
  // The mount part "/udisk-sda1/" is cut off, leaving a path that can be completed on whichever
  // disk holds the file.
  EXPECT_STREQ(gProgramPath, "parts/a.nc");
  EXPECT_STREQ(FileMgr_CurrentDir(), "/udisk-sdc1");
  // Takes sdc1 away again, so that sdb1 arrives as a new disk at index 0.
  Tables({}, {});
  Usb_Poll();
  WriteFile("/udisk-sdb1/parts/a.nc", "G0 X1\n");
  Tables({"sdb", "sdb1"}, {"sdb1"});
  Usb_Poll();
  EXPECT_STREQ(gProgramPath, "/udisk-sdb1/parts/a.nc");
  EXPECT_STREQ(FileMgr_CurrentDir(), "/udisk-sdb1");
  EXPECT_EQ(gUsbProgramDisk.load(), 0);
  // Still the one alarm from the first pull: removing a disk while paused adds none.
  EXPECT_EQ(gRaisedAlarms.size(), 1u);
}

TEST_F(UsbTest, ProgramOnADiskThatStaysMountedKeepsRunning) {
  Tables({"sda1", "sdb1"}, {"sda1", "sdb1"});
  Usb_Poll();
  Program("/udisk-sdb1/a.nc");
  // Set by hand because the path was loaded after the poll; sdb1 is the second mount.
  gUsbProgramDisk = 1;
  gMachineMode = 8;
  Test_SetRunState(RunState::Running);
  // Only sda1 goes, so sdb1 moves from index 1 to 0. The program's disk is recognised by its mount
  // and not by its old index, and no alarm is raised.
  Tables({"sdb1"}, {"sdb1"});
  Usb_Poll();
  EXPECT_EQ(gUsbProgramDisk.load(), 0) << "its mount moved up the list";
  EXPECT_TRUE(gRaisedAlarms.empty());
  EXPECT_STREQ(gProgramPath, "/udisk-sdb1/a.nc");
}

TEST_F(UsbTest, StoredRelativePathIsCompletedOnTheDiskThatHoldsIt) {
  WriteFile("/udisk-sdb1/parts/a.nc", "G0\n");
  // The first disk has the folder but not the file, so a matching folder alone must not win.
  std::filesystem::create_directories(Host("/udisk-sda1/parts"));
  Program("parts/a.nc");  // as the EEPROM keeps it
  Tables({"sda", "sda1", "sdb", "sdb1"}, {"sda1", "sdb1"});
  Usb_Poll();
  EXPECT_STREQ(gProgramPath, "/udisk-sdb1/parts/a.nc");
  EXPECT_STREQ(FileMgr_CurrentDir(), "/udisk-sdb1");
  EXPECT_EQ(FileMgr_Storage(), STORAGE_USB);
  EXPECT_EQ(gUsbProgramDisk.load(), 1);
}

TEST_F(UsbTest, EmptyPathOrAFolderNeverBecomesTheProgram) {
  std::filesystem::create_directories(Host("/udisk-sda1/jobs"));
  struct Case {
    const char* path;
    const char* after;
  };
  // "jobs" exists on the disk, but as a folder. A path below a mount that is gone is cut to its
  // relative part, and a bare mount path is cut to nothing; neither may then be completed to the
  // folder or the disk itself.
  for (const Case& c : {Case{"", ""}, Case{"jobs", "jobs"}, Case{"/udisk-sdx1/jobs", "jobs"}, Case{"/udisk-sdx1", ""}}) {
    // Empties the tables first, so that sda1 counts as a change in every round.
    Tables({}, {});
    Usb_Poll();
    Program(c.path);
    Tables({"sda1"}, {"sda1"});
    Usb_Poll();
    EXPECT_STREQ(gProgramPath, c.after) << c.path;
    EXPECT_STREQ(FileMgr_CurrentDir(), "/udisk-sda1") << c.path;
    EXPECT_EQ(FileMgr_Storage(), STORAGE_USB) << c.path << ": the folder is listed as what it is";
    // Resets the folder, so the next round shows that its own poll set it.
    FileMgr_SetDir("", STORAGE_LOCAL);
  }
}

TEST_F(UsbTest, EveryDiskChangeCallsTheChangeHookOnceBeforeTheProgramFollows) {
  // Static because the hook has no captures and can reach only static or global variables. They
  // keep their values if the test is run again in one process, hence the reset below.
  static int calls = 0;
  static std::string programSeen;
  calls = 0;
  Usb_SetChangeHook([] {
    ++calls;
    programSeen = gProgramPath;
  });
  WriteFile("/udisk-sda1/p.nc", "G0\n");
  Program("p.nc");
  Tables({"sda1"}, {"sda1"});
  Usb_Poll();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(programSeen, "p.nc") << "the screens see the change before the program moves";
  EXPECT_STREQ(gProgramPath, "/udisk-sda1/p.nc");
  Usb_Poll();  // no change
  EXPECT_EQ(calls, 1);
  Tables({}, {});
  Usb_Poll();
  // A removal counts as a change just as an arrival does.
  EXPECT_EQ(calls, 2);
  Usb_SetChangeHook(nullptr);
  Tables({"sda1"}, {"sda1"});
  Usb_Poll();  // none registered: the poll goes on without it
  EXPECT_EQ(gUsbCount.load(), 1);
}

TEST_F(UsbTest, ProgramDiskOfAPath) {
  Tables({"sda1", "sdb1"}, {"sda1", "sdb1"});
  Usb_Poll();
  EXPECT_EQ(Usb_ProgramDiskOf("/udisk-sdb1/a.nc"), 1);
  EXPECT_EQ(Usb_ProgramDiskOf("/udisk-sda1/x/a.nc"), 0);
  // "/udisk-sda10" begins with "/udisk-sda1", so the match has to end at a path separator and not
  // just at the end of the mount text.
  EXPECT_EQ(Usb_ProgramDiskOf("/udisk-sda10/a.nc"), -1);
  EXPECT_EQ(Usb_ProgramDiskOf("/local/a.nc"), -1);
  char m[USB_MOUNT_TEXT_SIZE];
  EXPECT_TRUE(Usb_CopyMount(1, m));
  EXPECT_STREQ(m, "/udisk-sdb1");
  // With two disks the valid indexes are 0 and 1; the one past the end and a negative one are
  // refused.
  EXPECT_FALSE(Usb_CopyMount(2, m));
  EXPECT_FALSE(Usb_CopyMount(-1, m));
}

}  // namespace
