#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <thread>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/shell.h"
#include "platform/threads.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/sandbox.h"

#include <filesystem>
#include <set>
#include <vector>

class FilesTest : public SandboxTest {};

namespace fs = std::filesystem;

// The names in a folder, links included.
std::set<std::string> Names(const std::string& hostDir) {
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(hostDir)) out.insert(e.path().filename().string());
  return out;
}

TEST_F(FilesTest, WholeWriteReplacesAndPatchEditsInPlace) {
  const char a[] = "AAAAAAAA";
  ASSERT_TRUE(File_WriteWhole("/mnt/nand1-1/f", a, 8));
  EXPECT_FALSE(Exists("/mnt/nand1-1/f.tmp"));
  ASSERT_TRUE(File_PatchAt("/mnt/nand1-1/f", 2, "xy", 2));
  EXPECT_EQ(ReadText("/mnt/nand1-1/f"), "AAxyAAAA");
  EXPECT_FALSE(File_PatchAt("/mnt/nand1-1/missing", 0, "x", 1));
  EXPECT_FALSE(Exists("/mnt/nand1-1/missing"));
}

// The random part of the temporary names, chosen by the test: 0 names
// ".<name>.cnctmp.aaaaaa", 1 ".<name>.cnctmp.baaaaa", and so on.
std::atomic<uint64_t> gNextTempName{0};
uint64_t SameTempName() { return 0; }
uint64_t CountedTempName() { return gNextTempName.fetch_add(1); }

class TempNames {
 public:
  explicit TempNames(uint64_t (*source)()) {
    gNextTempName = 0;
    File_SetTempNameSource(source);
  }
  ~TempNames() { File_SetTempNameSource(nullptr); }
  TempNames(const TempNames&) = delete;
  TempNames& operator=(const TempNames&) = delete;
};

TEST_F(FilesTest, FailedWholeWriteKeepsOldFile) {
  ASSERT_TRUE(File_WriteWhole("/local/d/f", "old", 3) == false);  // folder missing
  // Every temporary name the writer tries is taken: the write fails, the old
  // file and the file at that name stay as they were.
  WriteFile("/local/keep", "old");
  WriteFile("/local/.keep.cnctmp.aaaaaa", "another writer's");
  {
    TempNames names(SameTempName);
    EXPECT_FALSE(File_WriteWhole("/local/keep", "new", 3));
  }
  EXPECT_EQ(ReadText("/local/keep"), "old");
  EXPECT_EQ(ReadText("/local/.keep.cnctmp.aaaaaa"), "another writer's");
}

// A file or a link planted at the temporary name the write tries first is
// neither opened nor written through: the write takes the next free name.
TEST_F(FilesTest, WholeWriteNeverOpensWhatStandsAtItsTemporaryName) {
  WriteFile("/mnt/nand1-1/victim", "machine data");
  fs::create_symlink(Host("/mnt/nand1-1/victim"), Host("/local/.p.nc.cnctmp.aaaaaa"));
  WriteFile("/local/.p.nc.cnctmp.baaaaa", "another writer's");
  {
    TempNames names(CountedTempName);
    ASSERT_TRUE(File_WriteWhole("/local/p.nc", "EDITED PROGRAM", 14));
  }
  EXPECT_EQ(ReadText("/local/p.nc"), "EDITED PROGRAM");
  EXPECT_EQ(ReadText("/mnt/nand1-1/victim"), "machine data");
  EXPECT_TRUE(fs::is_symlink(Host("/local/.p.nc.cnctmp.aaaaaa")));
  EXPECT_EQ(ReadText("/local/.p.nc.cnctmp.baaaaa"), "another writer's");
  EXPECT_EQ(Names(Host("/local")),
            (std::set<std::string>{"p.nc", ".p.nc.cnctmp.aaaaaa", ".p.nc.cnctmp.baaaaa"}));
}

// The new contents are on the disk before the rename makes them the file's,
// and the rename is on the disk before the write returns.
TEST_F(FilesTest, WholeWriteFlushesTheFileAndItsFolder) {
  ASSERT_TRUE(File_WriteWhole("/local/s.nc", "G0 X1", 5));
  auto id = [&](const char* target) {
    struct stat st{};
    EXPECT_EQ(::stat(Host(target).c_str(), &st), 0) << target;
    return SyncedFile{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
  };
  // The last two flushes of this thread, the only one writing here.
  const std::vector<SyncedFile> synced = Sys_SyncedFiles();
  ASSERT_GE(synced.size(), 2u);
  EXPECT_EQ(synced[synced.size() - 2], id("/local/s.nc")) << "the file, before the rename";
  EXPECT_EQ(synced.back(), id("/local")) << "its folder, after it";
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

TEST_F(FilesTest, WholeWriteUsesItsOwnTemporaryNameAndNeverALink) {
  WriteFile("/mnt/nand1-1/victim", "machine data");
  ::chmod(Host("/mnt/nand1-1/victim").c_str(), 0600);
  WriteFile("/local/p.nc.tmp", "the operator's own file");
  fs::create_symlink(Host("/mnt/nand1-1/victim"), Host("/local/q.nc.tmp"));
  fs::create_symlink(Host("/mnt/nand1-1/victim"), Host("/local/l.nc"));
  for (const char* target : {"/local/p.nc", "/local/q.nc", "/local/l.nc"}) {
    ASSERT_TRUE(File_WriteWhole(target, "EDITED PROGRAM", 14)) << target;
    EXPECT_EQ(ReadText(target), "EDITED PROGRAM");
  }
  EXPECT_EQ(ReadText("/mnt/nand1-1/victim"), "machine data");
  struct stat st{};
  ASSERT_EQ(::stat(Host("/mnt/nand1-1/victim").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(ReadText("/local/p.nc.tmp"), "the operator's own file");
  EXPECT_TRUE(fs::is_symlink(Host("/local/q.nc.tmp")));
  EXPECT_FALSE(fs::is_symlink(Host("/local/l.nc")));  // the link replaced, not written through
  EXPECT_EQ(Names(Host("/local")), (std::set<std::string>{"p.nc", "p.nc.tmp", "q.nc", "q.nc.tmp", "l.nc"}));
  // A name at the file system's limit still gets a temporary file.
  const std::string longName = "/local/" + std::string(255, 'n');
  EXPECT_TRUE(File_WriteWhole(longName, "x", 1));
  EXPECT_EQ(ReadText(longName), "x");
}

TEST_F(FilesTest, WholeWriteOntoAFullDiskKeepsTheOldFileAndLeavesNothing) {
  WriteFile("/local/.big.nc.pos", "old");
  const std::string data(300 * 1000, 'G');
  {
    FileSizeLimit full(100 * 1000);
    ASSERT_TRUE(full.Set());
    EXPECT_FALSE(File_WriteWhole("/local/.big.nc.pos", data.data(), data.size()));
  }
  EXPECT_EQ(ReadText("/local/.big.nc.pos"), "old");
  EXPECT_EQ(Names(Host("/local")), (std::set<std::string>{".big.nc.pos"}));
}

// Start-up removes what a killed writer left: its own temporary files, in
// subfolders too, and nothing that only looks alike.
TEST_F(FilesTest, LeftoversOfTheWriterAndNothingElseAreRemoved) {
  const char* ours[] = {"/local/.p.nc.pos.cnctmp.Ab12Cd", "/local/a/b/.setting.cnctmp.000000",
                        "/local/.x.cnctmp.zzzzzz"};
  const char* others[] = {"/local/p.nc.tmp", "/local/.part.nc.pos.tmp", "/local/.x.cnctmp.short",
                          "/local/x.cnctmp.abcdef", "/local/.x.cnctmp.ab-cde", "/local/.x.cnctmp.abcdefg",
                          "/local/a/.cnctmp.abcdef.nc"};
  for (const char* f : ours) WriteFile(f, "left over");
  for (const char* f : others) WriteFile(f, "keep");
  fs::create_directories(Host("/local/.d.cnctmp.abcdef"));
  WriteFile("/mnt/nand1-1/keep", "K");
  fs::create_symlink(Host("/mnt/nand1-1/keep"), Host("/local/.l.cnctmp.abcdef"));
  fs::create_symlink(Host("/mnt/nand1-1"), Host("/local/a/nand"));
  WriteFile("/mnt/nand1-1/.n.cnctmp.abcdef", "not under /local");
  EXPECT_EQ(File_RemoveLeftovers("/local"), 3);
  for (const char* f : ours) EXPECT_FALSE(Exists(f)) << f;
  for (const char* f : others) EXPECT_EQ(ReadText(f), "keep") << f;
  EXPECT_TRUE(fs::is_directory(Host("/local/.d.cnctmp.abcdef")));
  EXPECT_TRUE(fs::is_symlink(Host("/local/.l.cnctmp.abcdef")));
  EXPECT_TRUE(Exists("/mnt/nand1-1/.n.cnctmp.abcdef"));  // the link to the NAND was not entered
  EXPECT_EQ(File_RemoveLeftovers("/missing"), 0);
}

TEST_F(FilesTest, CopyTakesOnlyFoldersAndRegularFiles) {
  WriteFile("/mnt/nand1-1/credentials", "username=root");
  WriteFile("/udisk/NC/a.nc", "A");
  WriteFile("/udisk/NC/sub/b.nc", "B");
  WriteFile("/local/a.nc", "old A");
  FileCopyResult r = File_Copy("/udisk/NC", "/local");
  EXPECT_EQ(r.fault, FILE_COPY_OK) << r.where;
  EXPECT_EQ(ReadText("/local/a.nc"), "A");
  EXPECT_EQ(ReadText("/local/sub/b.nc"), "B");
  // A link anywhere in the source: nothing copied, the link named.
  WriteFile("/udisk/NC/a.nc", "A2");
  fs::create_symlink(Host("/mnt/nand1-1/credentials"), Host("/udisk/NC/sub/x.nc"));
  r = File_Copy("/udisk/NC", "/local");
  EXPECT_EQ(r.fault, FILE_COPY_LINK);
  EXPECT_EQ(r.where, "/udisk/NC/sub/x.nc");
  EXPECT_EQ(ReadText("/local/a.nc"), "A");
  EXPECT_FALSE(fs::exists(fs::symlink_status(Host("/local/sub/x.nc"))));
  r = File_Copy("/udisk/NC/sub/x.nc", "/local/x.nc");
  EXPECT_EQ(r.fault, FILE_COPY_LINK);
  EXPECT_FALSE(fs::exists(fs::symlink_status(Host("/local/x.nc"))));
  ASSERT_EQ(::mkfifo(Host("/udisk/fifo").c_str(), 0600), 0);
  EXPECT_EQ(File_Copy("/udisk/fifo", "/local/fifo").fault, FILE_COPY_LINK);
  // A link at a destination name is neither written through nor entered.
  fs::create_symlink(Host("/mnt/nand1-1/credentials"), Host("/udisk/out.nc"));
  r = File_Copy("/local/a.nc", "/udisk/out.nc");
  EXPECT_EQ(r.fault, FILE_COPY_LINK);
  EXPECT_EQ(r.where, "/udisk/out.nc");
  fs::create_directories(Host("/udisk/d"));
  fs::create_symlink(Host("/mnt/nand1-1"), Host("/udisk/d/sub"));
  EXPECT_EQ(File_Copy("/local", "/udisk/d").fault, FILE_COPY_LINK);
  EXPECT_EQ(ReadText("/mnt/nand1-1/credentials"), "username=root");
  EXPECT_FALSE(Exists("/mnt/nand1-1/b.nc"));
  // A fresh destination must not exist yet.
  EXPECT_EQ(File_Copy("/local/sub", "/local/sub", true).fault, FILE_COPY_WRITE);
  EXPECT_EQ(File_Copy("/local/sub", "/local/sub2", true).fault, FILE_COPY_OK);
  EXPECT_EQ(ReadText("/local/sub2/b.nc"), "B");
  EXPECT_EQ(File_Copy("/udisk/none", "/local/none").fault, FILE_COPY_READ);
}

// A file another writer is writing under its temporary name is no part of
// the folder: the copy neither takes it nor touches it.
TEST_F(FilesTest, CopyLeavesAnotherWritersTemporaryFileBehind) {
  WriteFile("/udisk/NC/a.nc", "A");
  WriteFile("/udisk/NC/.a.nc.cnctmp.Ab12cd", "half written");
  WriteFile("/udisk/NC/sub/.b.nc.cnctmp.000000", "half");
  const FileCopyResult r = File_Copy("/udisk/NC", "/local/NC", true);
  EXPECT_EQ(r.fault, FILE_COPY_OK) << r.where;
  EXPECT_EQ(Names(Host("/local/NC")), (std::set<std::string>{"a.nc", "sub"}));
  EXPECT_EQ(Names(Host("/local/NC/sub")), std::set<std::string>{});
  EXPECT_EQ(ReadText("/udisk/NC/.a.nc.cnctmp.Ab12cd"), "half written");
}

TEST_F(FilesTest, CopyOntoAFullDiskLeavesTheDestinationAsItWas) {
  WriteFile("/local/NC/small.nc", "S");
  WriteFile("/local/NC/new/n.nc", "N");
  WriteFile("/local/NC/z/big.nc", std::string(300 * 1000, 'G'));
  WriteFile("/udisk/small.nc", "old S");
  FileCopyResult r;
  {
    FileSizeLimit full(100 * 1000);
    ASSERT_TRUE(full.Set());
    r = File_Copy("/local/NC", "/udisk");
  }
  EXPECT_EQ(r.fault, FILE_COPY_WRITE);
  EXPECT_EQ(r.where, "/udisk/z/big.nc");
  EXPECT_EQ(Names(Host("/udisk")), (std::set<std::string>{"small.nc"}));
  EXPECT_EQ(ReadText("/udisk/small.nc"), "old S");
}

TEST_F(FilesTest, RegularFileCheck) {
  WriteFile("/local/a.nc", "G0");
  EXPECT_TRUE(File_IsRegular("/local/a.nc"));
  EXPECT_FALSE(File_IsRegular("/local"));
  EXPECT_TRUE(File_Exists("/local"));
  std::filesystem::create_symlink(Host("/local/a.nc"), Host("/local/l.nc"));
  EXPECT_TRUE(File_IsLink("/local/l.nc"));
  EXPECT_FALSE(File_IsLink("/local/a.nc"));
  EXPECT_FALSE(File_IsLink("/local/none"));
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

// Not asked for real-time scheduling (a development host's default), a
// thread started for a real-time policy runs at the default policy without
// trying, so nothing is refused and no line is printed; it still counts as
// started for its policy. The process keeps its scheduling likewise (1).
// Asked again, the request goes to the host as before.
TEST(Threads, NotAskedForRealTimeStartsAtDefaultPolicyWithoutALine) {
  struct Seen {
    int policy = -1;
    bool startedRealtime = false;
    int slackNs = -1;
  };
  static Seen seen;
  Thread_ClearRegistry();
  Thread_SetRealtimeAsked(false);
  testing::internal::CaptureStdout();
  pthread_t t{};
  ASSERT_EQ(Thread_Start("rt-not-asked", [](void*) -> void* {
              sched_param sp{};
              pthread_getschedparam(pthread_self(), &seen.policy, &sp);
              seen.startedRealtime = Thread_IsRealtime();
              seen.slackNs = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
              return nullptr;
            }, nullptr, SCHED_FIFO, 90, false, &t),
            0);
  pthread_join(t, nullptr);
  const int process = Thread_SetProcessScheduling(SCHED_RR, 60);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
  Thread_SetRealtimeAsked(true);
  EXPECT_EQ(process, 1);
  EXPECT_EQ(seen.policy, SCHED_OTHER);
  EXPECT_TRUE(seen.startedRealtime);
  // Its waits take the default policy's slack, not the creator's 50 us.
  EXPECT_EQ(seen.slackNs, 250000);
  const std::vector<ThreadRecord> reg = Thread_Registry();
  ASSERT_EQ(reg.size(), 1u);
  EXPECT_EQ(reg[0].policy, SCHED_FIFO);
  EXPECT_TRUE(reg[0].started);
  EXPECT_FALSE(reg[0].fellBack);
  EXPECT_FALSE(Thread_LastStartFellBack());
  // Asked, this test program (which gives real-time scheduling up) is refused, with the line.
  testing::internal::CaptureStdout();
  ASSERT_EQ(Thread_Start("rt-asked", Body, nullptr, SCHED_FIFO, 90, false, &t), 0);
  pthread_join(t, nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "thread rt-asked: real-time scheduling refused, running with default attributes\n");
  EXPECT_TRUE(Thread_LastStartFellBack());
  // Refused: the same slack. A thread started for the default policy keeps
  // its creator's.
  const int creator = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
  static int slack[2];
  auto record = [](void* i) -> void* {
    slack[*static_cast<int*>(i)] = prctl(PR_GET_TIMERSLACK, 0, 0, 0, 0);
    return nullptr;
  };
  int which[2] = {0, 1};
  ASSERT_EQ(Thread_Start("rt-refused", record, &which[0], SCHED_RR, 80, false, &t), 0);
  pthread_join(t, nullptr);
  ASSERT_EQ(Thread_Start("plain", record, &which[1], SCHED_OTHER, 0, false, &t), 0);
  pthread_join(t, nullptr);
  EXPECT_EQ(slack[0], 250000);
  EXPECT_EQ(slack[1], creator);
  EXPECT_NE(creator, 250000);
  Thread_ClearRegistry();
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
