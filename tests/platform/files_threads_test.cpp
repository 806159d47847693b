#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/threads.h"
#include "tests/support/sandbox.h"

class FilesTest : public SandboxTest {};

TEST_F(FilesTest, WholeWriteReplacesAndPatchEditsInPlace) {
  const char a[] = "AAAAAAAA";
  ASSERT_TRUE(File_WriteWhole("/mnt/nand1-1/f", a, 8));
  EXPECT_FALSE(Exists("/mnt/nand1-1/f.tmp"));
  ASSERT_TRUE(File_PatchAt("/mnt/nand1-1/f", 2, "xy", 2));
  EXPECT_EQ(ReadText("/mnt/nand1-1/f"), "AAxyAAAA");
  EXPECT_FALSE(File_PatchAt("/mnt/nand1-1/missing", 0, "x", 1));
  EXPECT_FALSE(Exists("/mnt/nand1-1/missing"));
}

TEST_F(FilesTest, FailedWholeWriteKeepsOldFile) {
  ASSERT_TRUE(File_WriteWhole("/local/d/f", "old", 3) == false);  // folder missing
  WriteFile("/local/keep", "old");
  // The temp file cannot be created in a read-only folder: the old file stays.
  ::chmod(Host("/local").c_str(), 0555);
  bool ok = File_WriteWhole("/local/keep", "new", 3);
  ::chmod(Host("/local").c_str(), 0755);
  if (::geteuid() != 0) {
    EXPECT_FALSE(ok);  // root ignores the mode bits
  }
  if (!ok) {
    EXPECT_EQ(ReadText("/local/keep"), "old");
  }
}

TEST_F(FilesTest, WholeWriteWithModeKeepsASecretPrivate) {
  WriteFile("/etc/secret.tmp", "left over");
  ::chmod(Host("/etc/secret.tmp").c_str(), 0666);
  ASSERT_TRUE(File_WriteWholeMode("/etc/secret", "psk", 3, 0600));
  struct stat st{};
  ASSERT_EQ(::stat(Host("/etc/secret").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadText("/etc/secret"), "psk");
}

TEST_F(FilesTest, RegularFileCheck) {
  WriteFile("/local/a.nc", "G0");
  EXPECT_TRUE(File_IsRegular("/local/a.nc"));
  EXPECT_FALSE(File_IsRegular("/local"));
  EXPECT_TRUE(File_Exists("/local"));
}

namespace {
std::atomic<int> gRan{0};
void* Body(void*) {
  gRan = 1;
  return nullptr;
}
}  // namespace

TEST(Threads, StartsWithFallbackAndJoins) {
  pthread_t t{};
  ASSERT_EQ(Thread_Start("rt-test", Body, nullptr, SCHED_FIFO, 90, false, &t), 0);
  pthread_join(t, nullptr);
  EXPECT_EQ(gRan.load(), 1);
}

// The real clock's wait for a shared word: it returns once another thread
// has changed the word and notified, and at once if the word has changed
// already.
// Setting the wall clock on the host moves only the program's view of it.
TEST(Clock, SetWallTimeKeepsAnOffsetOnTheHost) {
  const std::time_t machineBefore = std::time(nullptr);
  ASSERT_EQ(Clock_SetWallTime(1715956200), 0);
  EXPECT_NEAR(static_cast<double>(Clock_WallTime()), 1715956200.0, 2.0);
  EXPECT_NEAR(static_cast<double>(Clock_WallTimeUs() / 1000000), 1715956200.0, 2.0);
  EXPECT_NEAR(static_cast<double>(std::time(nullptr)), static_cast<double>(machineBefore), 5.0);
  EXPECT_EQ(Clock_SetWallTime(-1), -1);
  ASSERT_EQ(Clock_SetWallTime(machineBefore), 0);
  EXPECT_NEAR(static_cast<double>(Clock_WallTime()), static_cast<double>(std::time(nullptr)), 2.0);
}

TEST(Clock, WaitWhileReturnsOnceTheWordChanges) {
  std::atomic<int> word{0};
  std::thread changer([&word] {
    word = 1;
    word.notify_all();
  });
  Clock_WaitWhile(word, 0);
  EXPECT_EQ(word.load(), 1);
  changer.join();
  Clock_WaitWhile(word, 0);
}
