// The controller (batch runner) killed at several points of a start-up and
// a program run, then started again on the same sandbox: every stored file
// is whole, a run cut off after the breakpoint saver had saved it offers its
// resume at the restart, and a program that had finished (killed after its
// end, or the launcher ending by itself) offers none.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "core/machine/eeprom.h"
#include "core/machine/param_table.h"
#include "interp/run/run_thread.h"
#include "platform/files.h"
#include "platform/storage_devices.h"
#include "tests/support/sandbox.h"
#include "tools/nand_table.h"

#ifndef CNC_PARSE_BINARY
#error "the test starts the batch runner: define CNC_PARSE_BINARY"
#endif

namespace fs = std::filesystem;

namespace {

// About ten seconds of feed: the breakpoint saver (a save every 6 s) saves
// during the run.
constexpr const char* kProgramText =
    "G90 G54 G17 G0 X0 Y0 Z0\n"
    "M3 S3000\n"
    "G1 X150 F900\n"
    "G1 Y10\n"
    "M5\n";
constexpr const char* kProgramTarget = "/local/long.nc";
constexpr const char* kResumeText = "stopped at line";  // the restart's offer (language text 104)

using Clock = std::chrono::steady_clock;

// The launcher as a child process whose standard output (its report) is a
// pseudo terminal, so that its lines arrive as it prints them.
class Launcher {
 public:
  Launcher(const std::string& sandbox, const std::string& program) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    const std::string slave = ::ptsname(master_);
    const pid_t test = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      // Ends with the test however the test ends (a time-out's SIGKILL runs
      // no destructor); a test already gone before the call is caught by
      // the parent check.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != test) ::_exit(126);
      const int fd = ::open(slave.c_str(), O_RDWR);
      if (fd < 0) ::_exit(126);
      ::dup2(fd, STDOUT_FILENO);
      ::dup2(fd, STDERR_FILENO);
      ::execl(CNC_PARSE_BINARY, "parse", "--sandbox", sandbox.c_str(), "--data", CNC_SOURCE_DIR "/data/nand",
              program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~Launcher() {
    Kill();
    if (master_ >= 0) ::close(master_);
  }
  Launcher(const Launcher&) = delete;
  Launcher& operator=(const Launcher&) = delete;

  bool Started() const { return pid_ > 0; }

  // Reads output until it holds the text (true) or the limit passes.
  bool WaitFor(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto end = Clock::now() + limit;
    while (output_.find(text) == std::string::npos) {
      if (Clock::now() > end || !ReadSome(50)) return output_.find(text) != std::string::npos;
    }
    return true;
  }

  // Polls pred every 5 ms while reading the output.
  template <typename Pred>
  bool WaitUntil(Pred pred, std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto end = Clock::now() + limit;
    while (!pred()) {
      if (Clock::now() > end) return false;
      ReadSome(5);
    }
    return true;
  }

  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    Reap();
  }
  // Waits for the process to end by itself; its exit status.
  int Wait(std::chrono::seconds limit = std::chrono::seconds(120)) {
    const auto end = Clock::now() + limit;
    while (pid_ > 0 && Clock::now() < end) {
      ReadSome(20);
      int status = 0;
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        while (ReadSome(0)) {
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      }
    }
    return -2;
  }

  const std::string& Output() const { return output_; }

 private:
  bool ReadSome(int timeoutMs) {
    pollfd p{master_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return pid_ > 0;
    char buf[4096];
    const ssize_t n = ::read(master_, buf, sizeof buf);
    if (n <= 0) return false;
    output_.append(buf, static_cast<size_t>(n));
    return true;
  }
  void Reap() {
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

  int master_ = -1;
  pid_t pid_ = -1;
  std::string output_;
};

class KillRestartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = Test_MakeTempDir();
    sandbox_ = dir_ + "/sandbox";
    program_ = dir_ + "/long.nc";
    std::ofstream(program_) << kProgramText;
  }
  void TearDown() override { Test_RemoveTree(dir_); }

  std::string HostPath(const std::string& target) const { return sandbox_ + target; }

  std::vector<uint8_t> Bytes(const std::string& target) const {
    std::ifstream in(HostPath(target), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // A slot marker of the EEPROM image is valid: the saver has saved the run.
  bool SlotSaved() const {
    const std::vector<uint8_t> image = Bytes(std::string(EEPROM_DEVICE_PATH));
    if (image.size() != EEPROM_IMAGE_SIZE) return false;
    const EepromLayout layout = Eeprom_Layout(3);
    for (int offset : {layout.slotAMarker, layout.slotBMarker}) {
      uint32_t v = 0;
      std::memcpy(&v, image.data() + offset, sizeof v);
      if (v == EEPROM_MARKER) return true;
    }
    return false;
  }

  // Every stored file that exists has its whole size.
  void ExpectNoTornFile(const std::string& when) const {
    struct Sized {
      std::string target;
      size_t size;
    };
    const Sized files[] = {{std::string(EEPROM_DEVICE_PATH), EEPROM_IMAGE_SIZE},
                           {SETTING_FILE_PATH, SETTING_FILE_SIZE},
                           {COORDINATE_FILE_PATH, COORDINATE_FILE_SIZE},
                           {"/mnt/nand1-1/.break0", 400},
                           {"/mnt/nand1-1/.break1", 440},
                           {"/mnt/nand1-1/.long.nc.pos", POS_FILE_SIZE}};
    for (const Sized& f : files) {
      std::error_code ec;
      if (!fs::exists(HostPath(f.target), ec)) continue;
      EXPECT_EQ(fs::file_size(HostPath(f.target), ec), f.size) << f.target << " " << when;
    }
    ExpectMachineOffsets(when);
  }

  // The coordinate file, once there, holds the machine's own G54 zero
  // (data/nand/params.txt 305..307): a launcher killed in its install must
  // not leave the next start-up without work offsets.
  void ExpectMachineOffsets(const std::string& when) const {
    const std::vector<uint8_t> coord = Bytes(COORDINATE_FILE_PATH);
    if (coord.size() != COORDINATE_FILE_SIZE) return;
    const double g54[] = {-150, -100, -60};
    for (size_t a = 0; a < 3; ++a) {
      double v = 0;
      std::memcpy(&v, coord.data() + 8 * (5 + a), sizeof v);
      EXPECT_EQ(v, g54[a]) << "G54 " << "XYZ"[a] << " " << when;
    }
  }

  // The launcher's log (its start-up messages among the lines).
  std::string Log() const {
    std::ifstream in(HostPath("/run.log"), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The start-up messages of the log: from its heading to the start-up's
  // own last line (text 121, "Power failures: "), which the load of the
  // power-fail breakpoint precedes.
  std::string StartupMessages() const {
    const std::string log = Log();
    const size_t from = log.find("start-up messages:");
    if (from == std::string::npos) return "";
    const size_t last = log.find("Power failures:", from);
    if (last == std::string::npos) return "";
    const size_t end = log.find('\n', last);
    return end == std::string::npos ? "" : log.substr(from, end - from);
  }

  // Starts the controller again and returns its start-up messages; a new
  // ".break0" is reported through resumeOffered.
  std::string Restart(bool& resumeOffered) {
    std::error_code ec;
    fs::remove(HostPath("/mnt/nand1-1/.break0"), ec);
    fs::remove(HostPath("/run.log"), ec);
    Launcher again(sandbox_, program_);
    EXPECT_TRUE(again.Started());
    std::string messages;
    EXPECT_TRUE(again.WaitUntil([&] { return !(messages = StartupMessages()).empty(); })) << Log();
    again.Kill();
    resumeOffered = fs::exists(HostPath("/mnt/nand1-1/.break0"), ec);
    EXPECT_EQ(resumeOffered, messages.find(kResumeText) != std::string::npos) << messages;
    ExpectNoTornFile("after the restart");
    return messages;
  }

  std::string dir_, sandbox_, program_;
};

TEST_F(KillRestartTest, KillsDuringStartUpAndRunAndAfterTheEnd) {
  {
    // Killed during the start-up: nothing ran, nothing to resume.
    Launcher first(sandbox_, program_);
    ASSERT_TRUE(first.Started());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    first.Kill();
    ExpectNoTornFile("killed in the start-up");
    bool offered = true;
    Restart(offered);
    EXPECT_FALSE(offered);
  }
  {
    // Killed in the run once the saver has saved it: the restart offers the
    // resume of this program.
    Launcher first(sandbox_, program_);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(first.WaitUntil([this] { return SlotSaved(); })) << Log() << "launcher:\n" << first.Output();
    first.Kill();
    ExpectNoTornFile("killed in the run");
    bool offered = false;
    const std::string messages = Restart(offered);
    EXPECT_TRUE(offered) << messages;
    EXPECT_NE(messages.find(std::string(kProgramTarget) + " " + kResumeText), std::string::npos) << messages;
  }
  {
    // Killed right after the run's end (the saver had saved it): a finished
    // program offers no resume.
    Launcher first(sandbox_, program_);
    ASSERT_TRUE(first.Started());
    ASSERT_TRUE(first.WaitUntil([this] { return SlotSaved(); })) << Log() << "launcher:\n" << first.Output();
    ASSERT_TRUE(first.WaitFor("run ended")) << first.Output();
    first.Kill();
    ExpectNoTornFile("killed after the run");
    bool offered = true;
    const std::string messages = Restart(offered);
    EXPECT_FALSE(offered) << messages;
  }
  {
    // The launcher ends by itself after the run: no resume either.
    Launcher first(sandbox_, program_);
    ASSERT_TRUE(first.Started());
    first.Wait();
    EXPECT_NE(first.Output().find("run ended"), std::string::npos) << first.Output();
    ExpectNoTornFile("after the end");
    bool offered = true;
    const std::string messages = Restart(offered);
    EXPECT_FALSE(offered) << messages;
  }
}

// A launcher killed in its install after the setting file but before the
// coordinate file: the next launch completes the table, and the program runs
// on the machine's G54 zero (not from machine zero, where the lift to the
// safe height would run into the Z+ soft limit).
TEST_F(KillRestartTest, AnInstallCutOffBeforeTheCoordinatesIsCompleted) {
  std::ofstream(program_) << "G90 G54 G17 G0 X0 Y0 Z0\nM30\n";
  std::ifstream in(CNC_SOURCE_DIR "/data/nand/params.txt", std::ios::binary);
  NandTable table;
  std::string error;
  ASSERT_TRUE(NandTable_Parse(std::string(std::istreambuf_iterator<char>(in), {}), table, error)) << error;
  const std::vector<uint8_t> setting = NandTable_SettingBytes(table);
  fs::create_directories(HostPath("/mnt/nand1-1"));
  std::ofstream(HostPath(SETTING_FILE_PATH), std::ios::binary)
      .write(reinterpret_cast<const char*>(setting.data()), static_cast<std::streamsize>(setting.size()));
  Launcher launch(sandbox_, program_);
  ASSERT_TRUE(launch.Started());
  EXPECT_EQ(launch.Wait(), 0) << launch.Output();
  EXPECT_NE(launch.Output().find("run ended"), std::string::npos) << launch.Output();
  EXPECT_NE(launch.Output().find("machine position: X-150.0000 Y-100.0000 Z-60.0000 mm"), std::string::npos)
      << launch.Output();
  ExpectMachineOffsets("after the launch");
}

// Any temporary file of a whole-file writer anywhere in the sandbox: this
// writer's own names, or "<name>.tmp" (the operator's planted file aside).
// The simulated card's folder is not the board's storage: the host rewrites
// the card's state there every 20 ms under one fixed temporary name, which a
// running controller shows between its write and its rename.
std::vector<std::string> TemporaryFiles(const std::string& sandbox, const std::string& operatorFile) {
  std::vector<std::string> out;
  std::error_code ec;
  const fs::path simFolder = fs::path(sandbox) / "sim";
  for (auto it = fs::recursive_directory_iterator(sandbox, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->path() == simFolder) {
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    const bool tmp = File_IsWriterTemp(name) || (name.size() > 4 && name.ends_with(".tmp"));
    if (tmp && it->path().string() != operatorFile) out.push_back(it->path().string());
  }
  return out;
}

// Killed at 20 points spread over a whole run, from the launch (the
// start-up writes its files too) to the run's end: the next start-up that
// gets through removes every temporary file the killed writers left (a
// planted leftover of each folder among them) and keeps the operator's own
// "p.nc.tmp".
TEST_F(KillRestartTest, NoTemporaryFileOutlivesTheNextStartUp) {
  std::ofstream(program_) << "G90 G54 G17 G0 X0 Y0 Z0\nG1 X20 F1200\nG1 Y5\n";
  const std::string operatorFile = HostPath("/local/p.nc.tmp");
  std::vector<std::string> left = {HostPath("/mnt/nand1-1/.setting.cnctmp.Zz9Yy8"),
                                   HostPath("/local/.part.nc.pos.cnctmp.Ab12Cd"),
                                   HostPath("/etc/.wpa_supplicant.conf.cnctmp.q1w2e3")};
  for (const std::string& f : left) {
    fs::create_directories(fs::path(f).parent_path());
    std::ofstream(f) << "left by a killed writer";
  }
  std::ofstream(operatorFile) << "the operator's own file";
  const auto checkLeftovers = [&left](const std::string& when) {
    for (const std::string& f : left) EXPECT_FALSE(fs::exists(f)) << f << " outlived " << when;
    left.clear();
  };

  // One whole run sets the span the kill points spread over.
  const auto begin = Clock::now();
  {
    Launcher whole(sandbox_, program_);
    ASSERT_TRUE(whole.Started());
    ASSERT_EQ(whole.Wait(), 0) << whole.Output();
  }
  const auto span = Clock::now() - begin;
  checkLeftovers("the first start-up");
  int killsThatLeftOne = 0;
  for (int point = 1; point <= 20; ++point) {
    SCOPED_TRACE("kill point " + std::to_string(point));
    std::error_code ec;
    fs::remove(HostPath("/run.log"), ec);
    Launcher next(sandbox_, program_);
    ASSERT_TRUE(next.Started());
    const auto killAt = Clock::now() + span * point / 21;
    bool startedUp = false;
    next.WaitUntil([&] {
      if (!startedUp && !StartupMessages().empty()) {
        startedUp = true;  // its clean-up is over
        checkLeftovers("the start-up");
      }
      return Clock::now() >= killAt;
    });
    next.Kill();
    const std::vector<std::string> now = TemporaryFiles(sandbox_, operatorFile);
    killsThatLeftOne += now.empty() ? 0 : 1;
    left.insert(left.end(), now.begin(), now.end());
  }
  std::error_code ec;
  fs::remove(HostPath("/run.log"), ec);
  Launcher last(sandbox_, program_);
  ASSERT_TRUE(last.Started());
  ASSERT_TRUE(last.WaitUntil([this] { return !StartupMessages().empty(); })) << Log();
  checkLeftovers("the last start-up");
  last.Kill();
  std::ifstream in(operatorFile);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            "the operator's own file");
  std::printf("kills that left a temporary file: %d of 20\n", killsThatLeftOne);
}

}  // namespace
