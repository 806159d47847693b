// The listing rules on a real sandbox tree, the type classifier and the
// size, free-space and date texts.
#include <dirent.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "screens/management/file_listing.h"
#include "tests/support/sandbox.h"

namespace {

// Works on real directory entries in the sandbox, because links, pipes and sockets have to be told
// apart by what the file system reports.
class FileListingTest : public SandboxTest {
 protected:
  // Names of one kind, as a set.
  static std::set<std::string> Names(const std::vector<FileEntry>& e, int isDir) {
    // A set drops the order, so a comparison checks only which names are there; the sorting has
    // its own test.
    std::set<std::string> s;
    for (const auto& x : e)
      if (x.isDir == isDir) s.insert(x.name);
    return s;
  }
};

TEST_F(FileListingTest, ListsDirectoriesThenFilesAndSkipsTheRest) {
  std::filesystem::create_directories(Host("/local/dir"));
  WriteFile("/local/file.nc", "G0\n");
  WriteFile("/local/.hidden", "x");
  WriteFile("/local/..x", "x");
  std::filesystem::create_symlink("file.nc", Host("/local/link.nc"));
  ASSERT_EQ(mkfifo(Host("/local/fifo").c_str(), 0600), 0);
  const int s = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = Host("/local/sock");
  // Checked before the copy, which has no bound of its own. Strictly less leaves one zero byte of
  // the cleared address as the terminator.
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::copy(sockPath.begin(), sockPath.end(), addr.sun_path);
  // Binding is what creates the socket's entry in the directory.
  ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  // A name the file system takes but the listing does not: 220 characters are more than
  // FILE_NAME_MAX.
  WriteFile("/local/" + std::string(220, 'n'), "x");

  // The five are "..", dir, file.nc, ..x and link.nc. The hidden file, the pipe, the socket and
  // the overlong name are left out, and the count must follow the same rules as the reading below.
  EXPECT_EQ(FileMgr_CountEntries("/local"), 5);
  std::vector<FileEntry> e;
  ASSERT_EQ(FileMgr_ReadDir("/local", e, 100), 5);
  EXPECT_EQ(Names({e.begin(), e.begin() + 2}, 1), (std::set<std::string>{"..", "dir"}));
  EXPECT_EQ(Names({e.begin() + 2, e.end()}, 0), (std::set<std::string>{"file.nc", "..x", "link.nc"}));
  EXPECT_EQ(e[0].sizeText, "[DIR]");
  // Never more entries than counted, even when the directory grew.
  EXPECT_EQ(FileMgr_ReadDir("/local", e, 2), 2);
  // A missing directory gives -1, distinct from the count of one that can be read.
  EXPECT_EQ(FileMgr_CountEntries("/local/missing"), -1);
  close(s);
}

// Folders, the way up first, then files, each by name in byte order
// whatever order they were made in; a limit keeps the first of that order.
TEST_F(FileListingTest, ListsEachKindSortedByName) {
  // "-" sorts below "." in byte order, so a plain sort would put "-dir" ahead of ".."; the way up
  // needs its own rule.
  for (const char* d : {"zdir", "-dir"}) std::filesystem::create_directories(Host(std::string("/local/") + d));
  // Byte order puts capitals before small letters, and "a10" before "a2" because "1" is less than
  // "2".
  for (const char* f : {"b.nc", "a2.nc", "B.nc", "a10.nc"}) WriteFile(std::string("/local/") + f, "G0\n");
  std::vector<FileEntry> e;
  ASSERT_EQ(FileMgr_ReadDir("/local", e, 100), 7);
  std::vector<std::string> names;
  for (const FileEntry& x : e) names.push_back(x.name);
  EXPECT_EQ(names, (std::vector<std::string>{"..", "-dir", "zdir", "B.nc", "a10.nc", "a2.nc", "b.nc"}));
  // The four kept are "..", "-dir", "zdir" and "B.nc". Since b.nc was made before B.nc, the limit
  // has to apply after sorting, not while reading.
  ASSERT_EQ(FileMgr_ReadDir("/local", e, 4), 4);
  EXPECT_EQ(e.back().name, "B.nc");
}

TEST_F(FileListingTest, RootListsOnlyDisksMountsAndFiles) {
  std::filesystem::create_directories(Host("/udisk-sda1"));
  std::filesystem::create_directories(Host("/other"));
  WriteFile("/rootfile", "x");
  std::vector<FileEntry> e;
  ASSERT_GT(FileMgr_ReadDir("/", e, 100), 0);
  // The root offers no way up, and a folder such as "other" is hidden; "mnt" is there without
  // being made in this test.
  EXPECT_EQ(Names(e, 1), (std::set<std::string>{"udisk-sda1", "mnt"}));
  EXPECT_EQ(Names(e, 0), (std::set<std::string>{"rootfile"}));
}

TEST(FileListing, ClassifiesByTypeAndLstatMode) {
  struct Case {
    // The entry type as readdir gives it. Where it is known it decides alone, so those cases pass
    // a mode of 0.
    unsigned char type;
    // Used only for DT_UNKNOWN, which some file systems report for their entries. Being the lstat
    // mode, it describes a link itself and not its target.
    mode_t mode;
    EntryKind want;
  } cases[] = {
      {DT_DIR, 0, EntryKind::Dir},           {DT_REG, 0, EntryKind::File},
      {DT_LNK, 0, EntryKind::File},          {DT_SOCK, 0, EntryKind::Skip},
      {DT_FIFO, 0, EntryKind::Skip},         {DT_BLK, 0, EntryKind::Skip},
      {DT_CHR, 0, EntryKind::Skip},          {DT_UNKNOWN, S_IFDIR, EntryKind::Dir},
      {DT_UNKNOWN, S_IFREG, EntryKind::File}, {DT_UNKNOWN, S_IFLNK, EntryKind::File},
      {DT_UNKNOWN, S_IFSOCK, EntryKind::Skip},
  };
  // Cast to int so that a failure prints the type as a number and not as a raw character.
  for (const auto& c : cases) EXPECT_EQ(FileMgr_ClassifyType(c.type, c.mode), c.want) << int(c.type);
}

TEST(FileListing, SizeFreeAndDateTexts) {
  // The unit changes at exactly 1024, not above it: 1023 stays in bytes and 1024 is already "1.00
  // K".
  EXPECT_EQ(FileMgr_SizeText(1023), "1023 B");
  EXPECT_EQ(FileMgr_SizeText(1024), "1.00 K");
  EXPECT_EQ(FileMgr_SizeText(1048576), "1.00 M");
  EXPECT_EQ(FileMgr_FreeText(1023), "1023 B");
  EXPECT_EQ(FileMgr_FreeText(1024), "1.00 KB");
  EXPECT_EQ(FileMgr_FreeText(1048576), "1.00 MB");
  EXPECT_EQ(FileMgr_FreeText(1073741824), "1.00 GB");
  // Fixes the zone so that the expected text does not depend on the machine running the test;
  // tzset makes the new value take effect.
  setenv("TZ", "UTC", 1);
  tzset();
  // 2024-03-01 20:15 UTC: shifted by 8 hours the date moves on too.
  EXPECT_EQ(FileMgr_DateText(1709324100), "2024/03/02 04:15");
}

TEST(FileListing, ParentAndPathLimits) {
  // A storage's top folder is its own parent, which keeps the way up from leaving the storage.
  EXPECT_EQ(FileMgr_ParentDir("/local"), "/local");
  EXPECT_EQ(FileMgr_ParentDir("/udisk-sda1"), "/udisk-sda1");
  EXPECT_EQ(FileMgr_ParentDir("/local/a/b"), "/local/a");
  std::string p;
  // "/local" and the slash take 7 characters, so 72 more reach the limit of 79 and 73 pass it.
  EXPECT_TRUE(FileMgr_JoinPath("/local", std::string(72, 'a'), p));  // 79 characters
  EXPECT_FALSE(FileMgr_JoinPath("/local", std::string(73, 'a'), p));
  // The longest listed name fills the 200-byte buffer with its terminator.
  EXPECT_TRUE(FileMgr_IsListedName("/local", std::string(FILE_NAME_MAX, 'n'), false));
  EXPECT_FALSE(FileMgr_IsListedName("/local", std::string(FILE_NAME_MAX + 1, 'n'), false));
}

TEST(FileListing, ShownNamesEscapeControlCharacters) {
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {{"part.nc", "part.nc"},          {"a b.nc", "a b.nc"},       {"new\nline.nc", "new\\nline.nc"},
               {"t\tr\r.nc", "t\\tr\\r.nc"}, {"x\x01\x7f", "x\\x01\\x7F"}, {"back\\slash", "back\\\\slash"}};
  // A backslash is doubled, so a name holding a real backslash and an "n" cannot look like one
  // with a line feed.
  for (const auto& c : cases) EXPECT_EQ(FileMgr_ShownName(c.name), c.shown) << c.name;
  EXPECT_TRUE(FileMgr_HasControl("a\nb"));
  // A backslash is printable: it is escaped when shown but does not count as a control character.
  EXPECT_FALSE(FileMgr_HasControl("a\\b"));
  // The edges: 0x1F and DEL are control characters, blank and "~" are not.
  EXPECT_TRUE(FileMgr_HasControl("a\x1f"));
  EXPECT_TRUE(FileMgr_HasControl("a\x7f"));
  EXPECT_FALSE(FileMgr_HasControl(" a~"));
}

TEST(FileListing, ScannedNames) {
  struct Case {
    // Text outside the marks is ignored and ".nc" is added to what lies between them, as the last
    // case shows. An empty mark, a missing or misplaced one, or nothing between them gives no
    // name.
    const char* line;
    const char* start;
    const char* end;
    const char* want;  // null: nothing opens
  } cases[] = {
      {"<<part>>", "", ">>", nullptr},
      {"<<part>>", "<<", "", nullptr},
      {"<<part", "<<", ">>", nullptr},
      {">>part<<", "<<", ">>", nullptr},
      {"<<>>", "<<", ">>", nullptr},
      {"xx<<part>>yy", "<<", ">>", "part.nc"},
  };
  std::string name;
  for (const auto& c : cases) {
    const bool ok = FileMgr_ScanName(c.line, c.start, c.end, name);
    EXPECT_EQ(ok, c.want != nullptr) << c.line;
    // The name is compared only on success, since the string is shared by the cases.
    if (c.want) {
      EXPECT_EQ(name, c.want);
    }
  }
  // A name between the marks may have 48 characters; the 49th refuses the line instead of
  // shortening the name.
  EXPECT_TRUE(FileMgr_ScanName("<" + std::string(48, 'n') + ">", "<", ">", name));
  EXPECT_FALSE(FileMgr_ScanName("<" + std::string(49, 'n') + ">", "<", ">", name));
  // The whole line has a limit of its own: "<a>" is short, yet 3 characters and 125 blanks are
  // refused.
  EXPECT_TRUE(FileMgr_ScanName("<a>" + std::string(124, ' '), "<", ">", name));  // 127 characters
  EXPECT_FALSE(FileMgr_ScanName("<a>" + std::string(125, ' '), "<", ">", name));  // 128 characters
}

}  // namespace
