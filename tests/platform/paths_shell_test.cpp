#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/paths.h"
#include "platform/shell.h"
#include "tests/support/sandbox.h"

class ShellTest : public SandboxTest {};

TEST_F(ShellTest, PathsMapIntoSandboxAndBack) {
  EXPECT_EQ(Path_Map("/mnt/nand1-1/setting"), root_ + "/mnt/nand1-1/setting");
  EXPECT_EQ(Path_Map("relative.nc"), "relative.nc");
  EXPECT_EQ(Path_Map(Path_Map("/dev/motion")), root_ + "/dev/motion");  // idempotent
  EXPECT_EQ(Path_Unmap(root_ + "/local/a.nc"), "/local/a.nc");
}

TEST_F(ShellTest, QuotedArgumentStaysOneWord) {
  EXPECT_EQ(Shell_Quote("it's"), "'it'\\''s'");
  // A hostile name cannot add a command: the file is created with that name.
  std::string evil = "/local/a'; touch pwned; echo '$(id)";
  ASSERT_EQ(Shell_Run("touch {}", {ShPath(evil)}), 0);
  EXPECT_TRUE(Exists(evil));
  EXPECT_FALSE(std::filesystem::exists("pwned"));
}

TEST_F(ShellTest, FileCommandsRunInsideSandbox) {
  WriteFile("/mnt/nand1-1/xbak", "1");
  ASSERT_EQ(Shell_Run("rm /mnt/nand1-1/*bak"), 0);
  EXPECT_FALSE(Exists("/mnt/nand1-1/xbak"));
  ASSERT_EQ(Shell_Run("mkdir -p /local/sub"), 0);
  EXPECT_TRUE(Exists("/local/sub"));
}

TEST_F(ShellTest, MachineCommandsAreRecordedNotRun) {
  Shell_ClearScriptedOutputs();
  EXPECT_EQ(Shell_Run("ifconfig eth0 {} up", {ShArg("192.168.1.5")}), 0);
  std::string log = ReadText("/tmp/shell.log");
  EXPECT_NE(log.find("ifconfig eth0 '192.168.1.5' up"), std::string::npos);

  Shell_SetScriptedOutput("iwconfig wlan0", "wlan0  ESSID:\"shop\"\n  Link Quality=55/70\n");
  std::string out;
  EXPECT_EQ(Shell_Read("iwconfig wlan0 | grep ESSID | cut -d '\"' -f 2", {}, out), 0);
  EXPECT_EQ(out, "shop\n");
  Shell_ClearScriptedOutputs();
}

TEST_F(ShellTest, SyncIsCounted) {
  long before = Sys_SyncCount();
  Shell_Run("sync");
  EXPECT_EQ(Sys_SyncCount(), before + 1);
}
