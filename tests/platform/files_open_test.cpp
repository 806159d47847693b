// The opener of outside files: what stands at the name decides, and nothing
// there can hold the opening thread.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "tests/support/sandbox.h"
#include "tests/support/wait_until.h"

namespace {

// Filled in call order by NoteRefused, which is passed as a plain function and so keeps its
// results in a global. There is no lock: the test thread joins the opener before it makes its own
// calls or reads the list.
std::vector<std::string> gRefused;
void NoteRefused(const char* path, const char* why) { gRefused.push_back(std::string(path) + " (" + why + ")"); }

class FileOpenTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    gRefused.clear();
    File_SetRefusalHook(NoteRefused);
  }
  void TearDown() override {
    // The hook comes out before the sandbox is torn down, the reverse of the order in SetUp.
    File_SetRefusalHook(nullptr);
    SandboxTest::TearDown();
  }
};

struct OpenCase {
  const char* what;
  const char* path;
  FileOpenFault fault;
  // Stays empty in rows that are not refused, where it is never compared.
  const char* named = "";  // what the refusal says stands there
};

TEST_F(FileOpenTest, OnlyARegularFileOpensAndEveryOtherKindIsNamed) {
  WriteFile("/udisk/setting", "12345678");
  ASSERT_EQ(::mkfifo(Host("/udisk/fifo").c_str(), 0600), 0);
  // A symbolic link can be made before its target exists; the next line writes the target.
  std::filesystem::create_symlink(Host("/mnt/nand1-1/setting"), Host("/udisk/link"));
  WriteFile("/mnt/nand1-1/setting", "secret");
  std::filesystem::create_directories(Host("/udisk/folder"));
  // Making a device node usually needs privilege, so the row is added only where this succeeds.
  const bool device = ::mknod(Host("/udisk/null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
  if (!device) std::printf("[  SKIPPED ] the device row: mknod refused here (%s)\n", std::strerror(errno));
  std::vector<OpenCase> cases = {
      {"regular file", "/udisk/setting", FILE_OPEN_OK},
      {"missing", "/udisk/none", FILE_OPEN_MISSING},
      {"FIFO without a writer", "/udisk/fifo", FILE_OPEN_REFUSED, "a FIFO"},
      {"link to a system file", "/udisk/link", FILE_OPEN_REFUSED, "a link"},
      {"folder", "/udisk/folder", FILE_OPEN_REFUSED, "a folder"},
  };
  if (device) cases.push_back({"device node", "/udisk/null", FILE_OPEN_REFUSED, "a device"});
  std::vector<std::string> refused;
  for (const OpenCase& c : cases) {
    SCOPED_TRACE(c.what);
    // On another thread: a FIFO that blocked the open would hold it, and
    // the bounded wait below would say so instead of hanging the test.
    std::atomic<bool> done{false};
    // Starts as something other than FILE_OPEN_OK, so the regular-file row passes only if the call
    // sets it.
    FileOpenFault fault = FILE_OPEN_MISSING;
    std::vector<uint8_t> bytes;
    bool read = false;
    std::thread opener([&] {
      read = File_ReadAll(c.path, bytes, SIZE_MAX, &fault);
      // Set last, once the results are in; the join then makes the plain variables fit to read
      // here.
      done = true;
    });
    const bool returned = Test_WaitUntil([&] { return done.load(); }, std::chrono::milliseconds(5000));
    if (!returned) {
      // A FIFO open that waits for a writer returns once one appears. O_NONBLOCK keeps this open
      // from waiting in turn. The thread must be joined before FAIL leaves the scope, as
      // destroying a joinable std::thread ends the program.
      const int writer = ::open(Host(c.path).c_str(), O_WRONLY | O_NONBLOCK);  // lets it go
      opener.join();
      if (writer >= 0) ::close(writer);
      FAIL() << "the open blocked";
    }
    opener.join();
    EXPECT_EQ(fault, c.fault);
    EXPECT_EQ(read, c.fault == FILE_OPEN_OK);
    if (c.fault == FILE_OPEN_REFUSED) {
      EXPECT_TRUE(bytes.empty());
      refused.push_back(std::string(c.path) + " (" + c.named + ")");
    }
    EXPECT_EQ(File_CanRead(c.path), c.fault == FILE_OPEN_OK);
  }
  // Named once per refused open (File_ReadAll, then File_CanRead).
  ASSERT_EQ(gRefused.size(), 2 * refused.size());
  // Each refused row owns two neighbouring entries: the FIFO, first in refused, has 0 and 1, the
  // link 2 and 3. The size assertion above keeps these indexes in range.
  for (size_t i = 0; i < refused.size(); ++i) {
    EXPECT_EQ(gRefused[2 * i], refused[i]);
    EXPECT_EQ(gRefused[2 * i + 1], refused[i]);
  }
  // A link is not followed: the system file's contents and size stay unread.
  std::vector<uint8_t> through;
  EXPECT_FALSE(File_ReadAll("/udisk/link", through));
  EXPECT_TRUE(through.empty());
}

TEST_F(FileOpenTest, AnOpenedFileReadsWithBlockingReads) {
  WriteFile("/local/a.nc", "G0 X1\nM30\n");
  std::FILE* f = File_OpenRegularStream("/local/a.nc");
  ASSERT_NE(f, nullptr);
  // A non-blocking open leaves its flag on the descriptor until it is cleared. Close-on-exec is a
  // descriptor flag, hence F_GETFD on the next line.
  EXPECT_EQ(::fcntl(fileno(f), F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(::fcntl(fileno(f), F_GETFD) & FD_CLOEXEC, 0);
  char line[16] = {};
  ASSERT_NE(std::fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "G0 X1\n");
  std::fclose(f);
  EXPECT_TRUE(gRefused.empty());
}

TEST_F(FileOpenTest, AFailedWholeWriteTellsWhy) {
  // Makes the target itself a folder with something in it, which a rename cannot replace with a
  // file.
  std::filesystem::create_directories(Host("/udisk/setting/inside"));
  EXPECT_FALSE(File_WriteWhole("/udisk/setting", "x", 1));
  // Saved at once, since later calls may overwrite errno.
  const int err = errno;
  EXPECT_TRUE(err == EISDIR || err == ENOTEMPTY || err == EEXIST) << std::strerror(err);
  EXPECT_EQ(File_WithReason("/udisk/setting", err), std::string("/udisk/setting (") + std::strerror(err) + ")");
}

}  // namespace
