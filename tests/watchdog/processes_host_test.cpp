// The host build's side of the restart guard on real processes: the process
// list in the board's layout holds only this sandbox's processes, the
// controller starts in the sandbox's "/mnt/nand1-1" and the start returns
// when it ends, and a second holder of the controller's lock is refused.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/instance_lock.h"
#include "platform/processes.h"
#include "tests/support/sandbox.h"
#include "tests/support/wait_until.h"

namespace fs = std::filesystem;

namespace {

class ProcessesTest : public SandboxTest {};

// Starts "./parse.out 30" (a copy of sleep) working in the sandbox's NAND
// folder; returns its pid.
pid_t StartFakeController(const std::string& nand) {
  fs::copy_file("/bin/sleep", nand + "/parse.out", fs::copy_options::overwrite_existing);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(nand.c_str()) != 0) _exit(127);
    ::execl("./parse.out", "./parse.out", "30", static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

std::string ListText(const std::string& host) {
  std::ifstream in(host);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(ProcessesTest, ListShowsOnlyThisSandboxsProcessesWithTheCommandAtByte26) {
  const pid_t child = StartFakeController(Host("/mnt/nand1-1"));
  ASSERT_GT(child, 0);
  bool seen = false;
  std::string text;
  ASSERT_TRUE(Test_WaitUntil([&] {
    if (!Process_WriteList("/pid")) return false;
    text = ListText(Host("/pid"));
    seen = text.find("./parse.out 30") != std::string::npos;
    return seen;
  })) << text;
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);

  std::istringstream lines(text);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line.substr(0, 5), "  PID");
  int listed = 0;
  while (std::getline(lines, line)) {
    ++listed;
    ASSERT_GT(line.size(), 26u) << line;
    if (line.find("parse.out") != std::string::npos) {
      EXPECT_EQ(line.substr(26, 11), "./parse.out") << line;
      EXPECT_EQ(std::stoi(line.substr(0, 5)), child % 100000);
    }
  }
  // The test itself works outside the sandbox: only the controller is listed.
  EXPECT_EQ(listed, 1) << text;
}

TEST_F(ProcessesTest, ControllerStartsInTheNandFolderWithTheSandboxAndIsWaitedFor) {
  const std::string script = Host("/mnt/nand1-1/parse.out");
  {
    std::ofstream out(script);
    out << "#!/bin/sh\nsleep 0.2\necho \"$(pwd) $0 $# $1 $2\" > started\nexit 3\n";
  }
  fs::permissions(script, fs::perms::owner_all);
  EXPECT_EQ(Process_RunController(), 3);
  // Written at the script's end: the start returned only after it ended.
  std::ifstream in(Host("/mnt/nand1-1/started"));
  std::string seen;
  std::getline(in, seen);
  EXPECT_EQ(seen, Host("/mnt/nand1-1") + " ./parse.out 2 --sandbox " + root_) << "the sandbox as one argument";

  fs::remove(script);
  EXPECT_NE(Process_RunController(), 0) << "a missing controller returns at once";
}

TEST_F(ProcessesTest, SecondLockHolderIsRefusedUntilTheFirstEnds) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t first = ::fork();
  if (first == 0) {
    ::close(ready[0]);
    const char ok = InstanceLock_Take("/parse.lock") ? '1' : '0';
    if (::write(ready[1], &ok, 1) != 1) _exit(1);
    ::pause();
    _exit(0);
  }
  ::close(ready[1]);
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(ok, '1');
  EXPECT_FALSE(InstanceLock_Take("/parse.lock"));
  EXPECT_EQ(ListText(Host("/parse.lock")), std::to_string(first) + "\n") << "the holder's pid";
  ::kill(first, SIGKILL);
  ::waitpid(first, nullptr, 0);
  EXPECT_TRUE(InstanceLock_Take("/parse.lock")) << "the lock goes with its process";
}

}  // namespace
