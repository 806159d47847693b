// The host controller's process entry, run as a process (its App_Main a fake
// that reports and idles): without a usable "--sandbox DIR" it refuses with
// one line and creates nothing; with one it takes the lock, prepares the
// devices that live with the process and enters App_Main in the NAND folder;
// a second controller on the same sandbox ends at once with one line while
// the first runs on.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/sandbox.h"
#include "tests/support/wait_until.h"

#ifndef CNC_PARSE_ENTRY
#error "define CNC_PARSE_ENTRY: the entry linked with the idle App_Main"
#endif

namespace fs = std::filesystem;

namespace {

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

int Lines(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

class ParseMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = Test_MakeTempDir();
    work_ = fs::path(dir_) / "work";
    fs::create_directories(work_);
  }
  void TearDown() override {
    for (pid_t p : running_) {
      ::kill(p, SIGKILL);
      ::waitpid(p, nullptr, 0);
    }
    Test_RemoveTree(dir_);
  }

  // Starts the entry in the work folder with `args`; its standard output and
  // error go to files named after `tag`.
  pid_t Start(const std::vector<std::string>& args, const std::string& tag) {
    std::vector<char*> argv{const_cast<char*>("parse")};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const std::string out = dir_ + "/" + tag + ".out", err = dir_ + "/" + tag + ".err";
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0 || ::chdir(work_.c_str()) != 0) _exit(126);
      ::execv(CNC_PARSE_ENTRY, argv.data());
      _exit(127);
    }
    running_.push_back(pid);
    return pid;
  }

  // The exit code once the process has ended by itself (bounded); -1 if it
  // still runs or ended by a signal.
  int WaitExit(pid_t pid) {
    int status = 0;
    pid_t done = 0;
    Test_WaitUntil([&] { return (done = ::waitpid(pid, &status, WNOHANG)) == pid; });
    if (done != pid) return -1;
    std::erase(running_, pid);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string Out(const std::string& tag) const { return ReadAll(dir_ + "/" + tag + ".out"); }
  std::string Err(const std::string& tag) const { return ReadAll(dir_ + "/" + tag + ".err"); }

  std::string dir_;
  fs::path work_;
  std::vector<pid_t> running_;
};

TEST_F(ParseMainTest, WithoutAUsableSandboxOptionRefusesWithOneLineAndCreatesNothing) {
  const std::string root = dir_ + "/sandbox", missing = dir_ + "/no-such-sandbox", file = dir_ + "/plain";
  fs::create_directories(root);
  std::ofstream(file) << "x";
  const struct {
    const char* name;
    std::vector<std::string> args;
  } cases[] = {
      {"no arguments", {}},
      {"option without value", {"--sandbox"}},
      {"empty", {"--sandbox", ""}},
      {"missing folder", {"--sandbox", missing}},
      {"a file, not a folder", {"--sandbox", file}},
      {"unknown option", {"--root", root}},
      {"extra argument", {"--sandbox", root, "--fresh"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const pid_t pid = Start(c.args, "refused");
    EXPECT_NE(WaitExit(pid), 0);
    EXPECT_EQ(Out("refused"), "");
    EXPECT_EQ(Lines(Err("refused")), 1) << Err("refused");
    EXPECT_NE(Err("refused").find("--sandbox"), std::string::npos) << "names the option";
    EXPECT_TRUE(fs::is_empty(root)) << "an offered sandbox is left untouched";
    EXPECT_TRUE(fs::is_empty(work_)) << "nothing made in the folder it was started in";
    EXPECT_FALSE(fs::exists(missing)) << "a missing sandbox is not made";
  }
}

TEST_F(ParseMainTest, TakesTheLockPreparesTheDevicesAndASecondControllerEndsAtOnce) {
  const std::string root = dir_ + "/sandbox";
  fs::create_directories(root);
  const pid_t first = Start({"--sandbox", root + "/."}, "first");  // normalised before use
  ASSERT_TRUE(Test_WaitUntil([&] { return Out("first").find("App_Main in") != std::string::npos; }))
      << Out("first") << Err("first");
  EXPECT_EQ(Out("first"),
            "real-time scheduling not asked for: every thread runs at default priority (CNC_REALTIME=1 asks for it)\n"
            "App_Main in " + root + "/mnt/nand1-1\n")
      << "the board's working folder";
  EXPECT_EQ(ReadAll(root + "/parse.lock"), std::to_string(first) + "\n");
  EXPECT_EQ(fs::file_size(root + "/dev/fb0"), 1024u * 600u * 2u);
  EXPECT_TRUE(fs::is_fifo(root + "/dev/input/event3"));
  EXPECT_TRUE(fs::is_fifo(root + "/sim/panel")) << "the card's panel channel";
  EXPECT_TRUE(fs::exists(root + "/dev/ttySP0")) << "the serial port's pty is held open";
  EXPECT_TRUE(fs::is_empty(work_));

  const pid_t second = Start({"--sandbox", root}, "second");
  EXPECT_NE(WaitExit(second), 0);
  const std::string said = Out("second") + Err("second");
  EXPECT_EQ(Lines(said), 1) << said;
  EXPECT_NE(said.find(std::to_string(first)), std::string::npos) << "names the holder: " << said;
  EXPECT_EQ(::kill(first, 0), 0) << "the first runs on";
  EXPECT_EQ(::waitpid(first, nullptr, WNOHANG), 0);
  EXPECT_EQ(ReadAll(root + "/parse.lock"), std::to_string(first) + "\n");
}

}  // namespace
