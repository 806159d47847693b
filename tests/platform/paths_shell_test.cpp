/*
 * Checks two linked things: how absolute machine paths are mapped below a sandbox root, and how
 * shell commands are quoted, run or only recorded. File commands really run on the mapped paths;
 * commands for the machine itself go to /tmp/shell.log and are answered from scripted output and
 * status. The root, the scripts and the sync count are shared by the whole process, so a test that
 * scripts an answer clears it again, and the test that sets its own root also resets it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <algorithm>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "tests/support/sandbox.h"

class ShellTest : public SandboxTest {};

TEST_F(ShellTest, PathsMapIntoSandboxAndBack) {
  EXPECT_EQ(Path_Map("/mnt/nand1-1/setting"), root_ + "/mnt/nand1-1/setting");
  // Without a leading slash a path belongs to the working folder, so it comes back unchanged.
  EXPECT_EQ(Path_Map("relative.nc"), "relative.nc");
  EXPECT_EQ(Path_Map(Path_Map("/dev/motion")), root_ + "/dev/motion");  // idempotent
  EXPECT_EQ(Path_Unmap(root_ + "/local/a.nc"), "/local/a.nc");
}

TEST_F(ShellTest, DotsResolveAndPathsAboveTheRootAreRefused) {
  EXPECT_EQ(Path_Map("/mnt/nand1-1/./a/../b.nc"), root_ + "/mnt/nand1-1/b.nc");
  // Doubled slashes collapse but the trailing one is kept.
  EXPECT_EQ(Path_Map("/local//sub/"), root_ + "/local/sub/");
  // Landing exactly on the root is allowed; only going above it is refused.
  EXPECT_EQ(Path_Map("/mnt/.."), root_ + "/");
  // The steps are counted: /mnt/nand1-1 is two folders down, so a third ".." is one too many. The
  // refusal is an empty string.
  for (const char* escaping : {"/mnt/nand1-1/../../../x", "/..", "/../etc/passwd", "/a/./../../b", "../../../../x"})
    EXPECT_EQ(Path_Map(escaping), "") << escaping;
  EXPECT_EQ(Path_Map(root_ + "/local/../../x"), "") << "an already mapped path is checked below the root";
  EXPECT_EQ(Path_Map("sub/../a.nc"), "sub/../a.nc") << "relative paths stay relative";
  EXPECT_EQ(Shell_Render("rm {}", {ShPath("-rf")}), "rm './-rf'") << "never an option";
}

// A root with shell syntax in it, a stored path with "..": nothing is created
// or read outside the root, and no command but the intended one runs.
TEST(HostileSandbox, RootAndPathsNeverEscape) {
  // The root lies one level inside this folder, so whatever climbs out by one step shows up in the
  // listing at the end.
  const std::string outer = Test_MakeTempDir();
  ASSERT_FALSE(outer.empty());
  // Left unquoted in a command, this name would split at the space and semicolon and run the two
  // touch commands.
  const std::string root = outer + "/a b;touch pwned;'q\"x $(touch pwned2)";
  std::filesystem::create_directories(root);
  Path_SetRoot(root);
  ASSERT_TRUE(Path_PrepareSandbox());
  { std::ofstream(outer + "/secret") << "s"; }
  const auto cwd = std::filesystem::current_path();
  std::filesystem::current_path(root);  // the launcher works inside the sandbox too

  { std::ofstream(root + "/mnt/nand1-1/xbak") << "1"; }
  // The root part has to be quoted while the star must still expand, or xbak would stay.
  EXPECT_EQ(Shell_Run("rm -f -- /mnt/nand1-1/*bak"), 0);
  EXPECT_FALSE(std::filesystem::exists(root + "/mnt/nand1-1/xbak"));
  EXPECT_EQ(Shell_Run("mkdir -p /local/sub"), 0);
  EXPECT_TRUE(std::filesystem::is_directory(root + "/local/sub"));
  EXPECT_NE(Shell_Run("touch {}", {ShPath("/mnt/nand1-1/../../../escaped")}), 0);
  EXPECT_FALSE(File_WriteWhole("/mnt/nand1-1/../../../escaped", "x", 1));
  EXPECT_FALSE(File_WriteWhole("/../escaped", "x", 1));
  std::vector<uint8_t> bytes;
  // This file does exist one level above the root, so the failure is a refusal and not a missing
  // file.
  EXPECT_FALSE(File_ReadAll("/mnt/nand1-1/../../../secret", bytes));
  EXPECT_FALSE(File_ReadAll("../../../../secret", bytes));
  // A ".." that stays below the root is still accepted.
  EXPECT_TRUE(File_WriteWhole("/local/../mnt/nand1-1/kept", "k", 1));
  EXPECT_TRUE(std::filesystem::exists(root + "/mnt/nand1-1/kept"));

  // Both are process-wide: later tests must not work in, or map into, a tree that is about to be
  // removed.
  std::filesystem::current_path(cwd);
  Path_SetRoot("");
  std::vector<std::string> outside;
  for (const auto& e : std::filesystem::directory_iterator(outer)) outside.push_back(e.path().filename().string());
  std::sort(outside.begin(), outside.end());
  // The whole listing is compared, so a stray file of whatever name fails the test.
  EXPECT_EQ(outside, (std::vector<std::string>{"a b;touch pwned;'q\"x $(touch pwned2)", "secret"}));
  // A relative touch lands in the working folder, which was the root during the commands; the
  // earlier folder is checked as well.
  for (const char* name : {"pwned", "pwned2"}) {
    EXPECT_FALSE(std::filesystem::exists(root + "/" + name)) << name;
    EXPECT_FALSE(std::filesystem::exists(cwd / name)) << name;
  }
  if (!::testing::Test::HasFailure()) Test_RemoveTree(outer);
}

// Operator names joined to a folder: nothing that leaves it or hides a
// control code gets through.
TEST(PathSafeName, RefusesWhatCouldLeaveTheFolder) {
  struct Case {
    std::string_view name;
    bool safe;
  };
  // Two dots count only as a whole path component: "a..b" and "..x" pass, while "a/../x" is
  // refused even though it would end inside the folder.
  const Case cases[] = {{"part1", true},       {"sub/part", true},   {"a..b", true},   {"..x", true},
                        {"", false},           {"..", false},        {"../x", false},  {"a/../x", false},
                        {"a/..", false},       {"/etc/x", false},    {"a\tb", false},  {"a\nb", false},
                        {"a\x7f", false},     {"\x1b[2J", false},  {"a b", true}};
  for (const Case& c : cases) EXPECT_EQ(Path_IsSafeName(c.name), c.safe) << c.name;
  // The length is given because a view built from the bare literal would end at the NUL and hold
  // just "a", which is a good name.
  EXPECT_FALSE(Path_IsSafeName(std::string_view("a\0b", 3)));
}

TEST_F(ShellTest, QuotedArgumentStaysOneWord) {
  // The quoted word is closed, a backslashed quote added and the word opened again, since single
  // quotes cannot hold one.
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

  // The script is found by the start of the command, and the rest of the pipe works on its text:
  // grep keeps the ESSID line, cut takes the field between the quotes.
  Shell_SetScriptedOutput("iwconfig wlan0", "wlan0  ESSID:\"shop\"\n  Link Quality=55/70\n");
  std::string out;
  EXPECT_EQ(Shell_Read("iwconfig wlan0 | grep ESSID | cut -d '\"' -f 2", {}, out), 0);
  EXPECT_EQ(out, "shop\n");
  Shell_ClearScriptedOutputs();
}

TEST_F(ShellTest, InputReachesTheCommandAndNeverTheLog) {
  Shell_ClearScriptedOutputs();
  std::string out;
  // A real command reads the input whole.
  EXPECT_EQ(Shell_ReadInput("tr a-z A-Z", {}, "secret phrase\n", out), 0);
  EXPECT_EQ(out, "SECRET PHRASE\n");
  EXPECT_EQ(Shell_ReadInput("cat >/dev/null; exit 3", {}, "x", out), 3);
  // A recorded one: scripted output and status, the input nowhere.
  Shell_SetScriptedOutput("wpa_passphrase", "network={}\n");
  // The output above matches by the program name for both calls; this longer start matches 'bad'
  // alone, so 'shop' still ends with 0.
  Shell_SetScriptedStatus("wpa_passphrase 'bad'", 1);
  EXPECT_EQ(Shell_ReadInput("wpa_passphrase {}", {ShArg("shop")}, "hunter22", out), 0);
  EXPECT_EQ(out, "network={}\n");
  EXPECT_EQ(Shell_ReadInput("wpa_passphrase {}", {ShArg("bad")}, "hunter22", out), 1);
  EXPECT_EQ(Shell_Run("hwclock -w"), 0);
  const std::string log = ReadText("/tmp/shell.log");
  EXPECT_NE(log.find("wpa_passphrase 'shop'\n"), std::string::npos);
  EXPECT_EQ(log.find("hunter22"), std::string::npos);
  Shell_ClearScriptedOutputs();
  // Clearing drops scripted statuses too: the same call that gave 1 now gives 0.
  EXPECT_EQ(Shell_ReadInput("wpa_passphrase {}", {ShArg("bad")}, "", out), 0);
}

TEST_F(ShellTest, AFileLineIsRecordedNeverRun) {
  // The line is recorded wrapped as one quoted sh -c word, so the script has to match that form.
  Shell_SetScriptedStatus("sh -c 'touch", 4);
  // The path is mapped beforehand, so running the line would really create the file looked for
  // below.
  const std::string line = "touch " + Path_Map("/local/ran") + "; echo $HOME";
  EXPECT_EQ(Shell_RunLine(line), 4);
  EXPECT_FALSE(Exists("/local/ran"));
  EXPECT_NE(ReadText("/tmp/shell.log").find("sh -c '" + line + "'\n"), std::string::npos);
  Shell_ClearScriptedOutputs();
}

TEST_F(ShellTest, SyncIsCounted) {
  // Only the difference counts, as the number may already include syncs of earlier tests.
  long before = Sys_SyncCount();
  Shell_Run("sync");
  EXPECT_EQ(Sys_SyncCount(), before + 1);
}
