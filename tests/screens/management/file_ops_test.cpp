// File operations and storages on a sandbox tree: names, refusals, hostile
// names reaching the shell, sending between storages, the storage switch and
// the share mount.
#include <sys/stat.h>

#include <array>
#include <set>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/text_numbers.h"
#include "core/periph/usb_disk.h"
#include "interp/parse/lang_texts.h"
#include "platform/shell.h"
#include "screens/management/file_manager.h"
#include "screens/management/file_ops.h"
#include "screens/management/share_mount.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_eeprom.h"
#include "tests/fakes/fake_jog.h"
#include "tests/fakes/fake_ui_services.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/sandbox.h"
#include "ui/app_main.h"

extern int gFakeNetLink;
extern std::string gFakeNetConfLine;

namespace {

char kShareName[] = "T806";
char kCopyFailed[] = "Copy failed:";
char kLinkRefused[] = "Link refused:";
char kImportFailed[] = "Import failed:";

class FileOpsTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    FakeCalls_Reset();
    gFakeMessageBoxes.clear();
    gFakeMessageBoxAnswer = 0;
    gFakeMachineBusy = 0;
    gFakeNetLink = 0;
    gFakeNetConfLine.clear();
    gUsbCount = 0;
    FileMgr_ResetState();
    gProgramPath[0] = '\0';
    gLangTexts[806].text = kShareName;
    gLangTexts[TEXT_COPY_FAILED].text = kCopyFailed;
    gLangTexts[TEXT_LINK_REFUSED].text = kLinkRefused;
    gLangTexts[TEXT_IMPORT_FAILED].text = kImportFailed;
    gMsgCount = 0;
  }
  // The newest kind-1 ring line.
  static std::string LastAlarmLine() {
    std::array<MsgEntry, MSG_RING_SIZE> ring{};
    const int n = std::min(Msg_Snapshot(ring), MSG_RING_SIZE);
    std::string last;
    for (int i = 0; i < n; ++i)
      if (ring[static_cast<size_t>(i)].kind == 1) last = ring[static_cast<size_t>(i)].text;
    return last;
  }
  std::set<std::string> Names(const std::string& target) const {
    std::set<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(Host(target))) out.insert(e.path().filename().string());
    return out;
  }
  bool AnyEntry(const std::string& target) const {
    return std::filesystem::exists(std::filesystem::symlink_status(Host(target)));
  }
  void AddUsb() {
    std::strcpy(gUsbMounts[0], "/udisk-sda1");
    gUsbCount = 1;
    std::filesystem::create_directories(Host("/udisk-sda1"));
  }
  // Refreshes and selects the row called name.
  void Select(const std::string& name) {
    FileMgr_Refresh();
    for (int i = 0; i < FileMgr_RowCount(); ++i) {
      if (FileMgr_Entry(i)->name == name) {
        FileMgr_SelectRow(i);
        return;
      }
    }
    FAIL() << "no row " << name;
  }
  std::string ShellLog() const {
    std::ifstream f(Shell_LogPath());
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
};

TEST(FileOpsNames, PasteNamesAndPlainNames) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"part.nc", "part-cp.nc"}, {"a.b.nc", "a.b-cp.nc"}, {"readme", "readme-cp"}};
  std::string out;
  for (const auto& c : cases) {
    EXPECT_TRUE(FileOps_PasteName(c.in, out));
    EXPECT_EQ(out, c.out);
  }
  EXPECT_TRUE(FileOps_PasteName(std::string(116, 'a'), out));
  EXPECT_FALSE(FileOps_PasteName(std::string(117, 'a'), out));  // "-cp" makes 120 bytes
  for (const char* bad : {"a/b", "", ".", "..", "a\x01", "a\nb", "a\x1f", "a\x7f"})
    EXPECT_FALSE(FileOps_IsPlainName(bad)) << bad;
  EXPECT_TRUE(FileOps_IsPlainName("..x"));
  EXPECT_TRUE(FileOps_IsPlainName(" a~b"));  // blank and "~", the printable edges
  EXPECT_TRUE(FileOps_IsPlainName(std::string(FILE_NAME_MAX, 'n')));  // the longest name the listing shows
  EXPECT_FALSE(FileOps_IsPlainName(std::string(FILE_NAME_MAX + 1, 'n')));
}

TEST_F(FileOpsTest, CopyPasteIntoSameAndOtherDirectory) {
  WriteFile("/local/part.nc", "G1\n");
  WriteFile("/local/sub/part.nc", "old\n");
  Select("part.nc");
  FileMgr_Copy();
  FileMgr_Paste();
  EXPECT_EQ(ReadText("/local/part-cp.nc"), "G1\n");
  EXPECT_EQ(FileMgr_Entry(FileMgr_SelectedRow())->name, "part-cp.nc");
  EXPECT_TRUE(FileOps_ClipName().empty());
  Select("part.nc");
  FileMgr_Copy();
  FileMgr_SetDir("/local/sub", FileMgr_Storage());
  FileMgr_Paste();
  EXPECT_EQ(ReadText("/local/sub/part.nc"), "G1\n");
  // A remembered folder (the copy softkey takes any row) pastes nothing.
  FileMgr_SetDir("/local", FileMgr_Storage());
  Select("sub");
  FileMgr_Copy();
  FileMgr_Paste();
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{TEXT_COPY_FAILED}));
  EXPECT_FALSE(Exists("/local/sub-cp"));
}

TEST_F(FileOpsTest, NewFileTakesTheSmallestFreeNumber) {
  std::filesystem::create_directories(Host("/local"));
  FileMgr_Refresh();
  FileMgr_NewFile();
  EXPECT_TRUE(Exists("/local/new-0.nc")) << "the first number is 0";
  std::filesystem::remove(Host("/local/new-0.nc"));
  WriteFile("/local/new-0.nc", "");
  WriteFile("/local/new-2.nc", "");
  FileMgr_Refresh();
  FileMgr_NewFile();
  EXPECT_TRUE(Exists("/local/new-1.nc"));
  EXPECT_EQ(FileMgr_Entry(FileMgr_SelectedRow())->name, "new-1.nc");
}

TEST_F(FileOpsTest, RenameRefusesBadAndExistingNames) {
  WriteFile("/local/a.nc", "A");
  WriteFile("/local/b.nc", "B");
  Select("a.nc");
  for (const char* bad : {"a/b", "", ".", "..", "x\x07", "b.nc"}) {
    EXPECT_FALSE(FileMgr_RenameTo(bad)) << bad;
    EXPECT_EQ(gFakeMessageBoxes.back(), TEXT_NAME_REFUSED);
  }
  EXPECT_EQ(ReadText("/local/b.nc"), "B");
  EXPECT_TRUE(FileMgr_RenameTo("c.nc"));
  EXPECT_EQ(ReadText("/local/c.nc"), "A");
  EXPECT_FALSE(Exists("/local/a.nc"));
}

// The current program keeps being the current program when it, or the
// folder holding it, is renamed: the status bar, cycle start and the delete
// guard go on naming a file that exists. Another file's rename leaves it.
TEST_F(FileOpsTest, RenameCarriesTheCurrentProgramAlong) {
  WriteFile("/local/new-0.nc", "P");
  WriteFile("/local/other.nc", "O");
  WriteFile("/local/jobs/part.nc", "J");
  struct Case {
    const char* program;
    const char* dir;
    const char* row;
    const char* name;
    const char* after;  // the program path after the rename
  };
  const Case cases[] = {
      {"/local/new-0.nc", "/local", "new-0.nc", "bracket.nc", "/local/bracket.nc"},
      {"/local/bracket.nc", "/local", "other.nc", "other2.nc", "/local/bracket.nc"},
      {"/local/jobs/part.nc", "/local", "jobs", "jobs2", "/local/jobs2/part.nc"},
      {"/local/jobs2x.nc", "/local", "jobs2", "jobs", "/local/jobs2x.nc"},  // a prefix, not its folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::strcpy(gProgramPath, c.program);
    gFakeEepromStoredPath.clear();
    FileMgr_SetDir(c.dir, STORAGE_LOCAL);
    Select(c.row);
    ASSERT_TRUE(FileMgr_RenameTo(c.name));
    EXPECT_STREQ(gProgramPath, c.after);
    EXPECT_EQ(gFakeEepromStoredPath, std::string(c.program) == c.after ? "" : c.after);
  }
  // A program path the folder's rename would make too long for its 80
  // bytes (with the terminator) is never cut to name another file: 79
  // characters follow the rename, 80 leave the path as it was.
  const std::string inner(69, 'p');  // "/local/d/" + inner: 78 characters
  WriteFile("/local/d/" + inner, "P");
  std::strcpy(gProgramPath, ("/local/d/" + inner).c_str());
  FileMgr_SetDir("/local", STORAGE_LOCAL);
  Select("d");
  ASSERT_TRUE(FileMgr_RenameTo("dd"));
  EXPECT_EQ(std::string(gProgramPath), "/local/dd/" + inner);
  Select("dd");
  ASSERT_TRUE(FileMgr_RenameTo("ddd"));
  EXPECT_EQ(std::string(gProgramPath), "/local/dd/" + inner) << "cut to 79 characters it names another file";
  // Renamed, the program is still guarded against deletion.
  std::strcpy(gProgramPath, "/local/bracket.nc");
  Select("bracket.nc");
  FileMgr_Delete();
  EXPECT_EQ(gFakeMessageBoxes.back(), TEXT_IS_CURRENT_PROGRAM);
  EXPECT_TRUE(Exists("/local/bracket.nc"));
}

TEST_F(FileOpsTest, DeleteAsksRefusesTheProgramAndClampsTheSelection) {
  WriteFile("/local/a.nc", "A");
  WriteFile("/local/z.nc", "Z");
  WriteFile("/local/d/inner/x.nc", "X");
  std::strcpy(gProgramPath, "/udisk-sda1/a.nc");  // same name elsewhere
  Select("a.nc");
  FileMgr_Delete();
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{871}));
  EXPECT_TRUE(Exists("/local/a.nc"));
  gProgramPath[0] = '\0';
  gFakeMessageBoxAnswer = 1;  // Cancel
  FileMgr_Delete();
  EXPECT_TRUE(Exists("/local/a.nc"));
  gFakeMessageBoxAnswer = 0;
  Select("d");
  FileMgr_Delete();
  EXPECT_FALSE(Exists("/local/d"));
  const int last = FileMgr_RowCount() - 1;
  FileMgr_SelectRow(last);
  FileMgr_Delete();
  EXPECT_EQ(FileMgr_RowCount(), 2);  // "..", a.nc
  EXPECT_EQ(FileMgr_SelectedRow(), 1);
}

// The guard knows the program by its whole name: a name that only ends it
// is another file, asked for and deleted.
TEST_F(FileOpsTest, DeleteGuardsTheProgramByItsWholeName) {
  WriteFile("/local/a.nc", "A");
  WriteFile("/local/ba.nc", "BA");
  std::strcpy(gProgramPath, "/local/ba.nc");
  Select("a.nc");
  FileMgr_Delete();
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{TEXT_DELETE_ASK}));
  EXPECT_FALSE(Exists("/local/a.nc"));
  EXPECT_TRUE(Exists("/local/ba.nc"));
}

TEST_F(FileOpsTest, DotDotIsNeverOperatedOn) {
  WriteFile("/local/sub/keep.nc", "K");
  AddUsb();
  FileMgr_SetDir("/local/sub", FileMgr_Storage());
  Select("..");
  FileMgr_Copy();
  EXPECT_TRUE(FileOps_ClipName().empty());
  EXPECT_FALSE(FileMgr_RenameTo("moved"));
  FileMgr_Delete();
  FileMgr_SendToOtherStorage();
  EXPECT_TRUE(Exists("/local/sub/keep.nc"));
  EXPECT_FALSE(Exists("/local/moved"));
  EXPECT_TRUE(std::filesystem::is_empty(Host("/udisk-sda1")));
  EXPECT_TRUE(gFakeMessageBoxes.empty());
}

TEST_F(FileOpsTest, HostileNamesHitExactlyTheirFile) {
  AddUsb();
  const std::string names[] = {"a b.nc", "it's.nc", "$(touch PWNED).nc", "`id`.nc", "-rf.nc", "new\nline.nc"};
  for (const std::string& n : names) {
    SCOPED_TRACE(n);
    WriteFile("/local/" + n, "P");
    WriteFile("/local/other.nc", "O");
    Select(n);
    FileMgr_Copy();
    FileMgr_Paste();
    std::string cp;
    ASSERT_TRUE(FileOps_PasteName(n, cp));
    EXPECT_EQ(ReadText("/local/" + cp), "P");
    Select(n);
    FileMgr_SendToOtherStorage();
    EXPECT_EQ(ReadText("/udisk-sda1/" + n), "P");
    Select(cp);
    ASSERT_TRUE(FileMgr_RenameTo("renamed.nc"));
    Select("renamed.nc");
    FileMgr_Delete();
    Select(n);
    FileMgr_Delete();
    EXPECT_FALSE(Exists("/local/" + n));
    EXPECT_FALSE(Exists("/local/renamed.nc"));
    EXPECT_EQ(ReadText("/local/other.nc"), "O");
    // One single-quoted word per name, whatever it holds.
    const std::string cmd = Shell_Render("rm -f -- {}", {ShPath("/local/" + n)});
    EXPECT_EQ(cmd, "rm -f -- " + Shell_Quote(Host("/local/" + n)));
  }
  for (const char* where : {"/", "/local", "/mnt/nand1-1"}) EXPECT_FALSE(Exists(std::string(where) + "/PWNED"));
  EXPECT_FALSE(std::filesystem::exists("PWNED"));
}

TEST_F(FileOpsTest, SendsBetweenStorages) {
  WriteFile("/local/l.nc", "L");
  Select("l.nc");
  FileMgr_SendToOtherStorage();  // no disk
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{956}));
  AddUsb();
  WriteFile("/udisk-sda1/u.nc", "U");
  WriteFile("/udisk-sda1/dir/x.nc", "X");
  FileMgr_SetDir("/udisk-sda1", STORAGE_USB);
  gFakeMessageBoxes.clear();
  Select("u.nc");
  FileMgr_SendToOtherStorage();
  EXPECT_EQ(ReadText("/local/u.nc"), "U");
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{955}));
  gFakeMessageBoxes.clear();
  Select("dir");
  FileMgr_SendToOtherStorage();
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{857, 955}));
  EXPECT_EQ(ReadText("/local/dir/x.nc"), "X");
  EXPECT_TRUE(FileOps_ClipName().empty());
  // A copy that fails shows 656, never 955. The failure does not rest on
  // file modes (root writes anyway): the local root is a plain file, so no
  // path under it can be written by any user.
  WriteFile("/local/blocker", "B");
  FileMgr_SetLocalRoot("/local/blocker");
  gFakeMessageBoxes.clear();
  Select("u.nc");
  FileMgr_SendToOtherStorage();
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{TEXT_COPY_FAILED}));
  EXPECT_EQ(ReadText("/local/blocker"), "B");
}

// A USB disk's links (here to the share's account file) are neither
// imported, sent, pasted nor written through; the message names the link.
TEST_F(FileOpsTest, LinksAreNeitherImportedNorSentNorWrittenThrough) {
  WriteFile("/share/credentials", "username=root\npassword=x\n");
  AddUsb();
  WriteFile("/udisk-sda1/NC/ok.nc", "OK");
  std::filesystem::create_symlink(Host("/share/credentials"), Host("/udisk-sda1/NC/x.nc"));
  FileMgr_ImportUsbNc();
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{TEXT_LINK_REFUSED}));
  EXPECT_EQ(LastAlarmLine(), "Link refused: /udisk-sda1/NC/x.nc");
  EXPECT_FALSE(AnyEntry("/local/x.nc"));
  EXPECT_FALSE(AnyEntry("/local/ok.nc"));  // nothing of a refused import
  // Sent or pasted from the disk.
  FileMgr_SetDir("/udisk-sda1/NC", STORAGE_USB);
  gFakeMessageBoxes.clear();
  Select("x.nc");
  FileMgr_SendToOtherStorage();
  Select("x.nc");
  FileMgr_Copy();
  FileMgr_SetDir("/local", FileMgr_Storage());
  FileMgr_Paste();
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{TEXT_LINK_REFUSED, TEXT_LINK_REFUSED}));
  EXPECT_FALSE(AnyEntry("/local/x.nc"));
  // Sent onto a link of the disk: the link's target keeps its contents.
  std::filesystem::create_symlink(Host("/share/credentials"), Host("/udisk-sda1/p.nc"));
  WriteFile("/local/p.nc", "EDITED PROGRAM");
  FileMgr_SetDir(FileMgr_CurrentDir(), STORAGE_LOCAL);
  gFakeMessageBoxes.clear();
  Select("p.nc");
  FileMgr_SendToOtherStorage();
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{TEXT_LINK_REFUSED}));
  EXPECT_EQ(LastAlarmLine(), "Link refused: /udisk-sda1/p.nc");
  EXPECT_EQ(ReadText("/share/credentials"), "username=root\npassword=x\n");
}

// A full disk (the file size limited to 100 kB): a 300 kB program is neither
// sent, pasted nor imported cut short, a file it would replace keeps its old
// contents, and the message names the file and why.
TEST_F(FileOpsTest, CopiesOntoAFullDiskLeaveTheDestinationAsItWas) {
  AddUsb();
  const std::string big(300 * 1000, 'G');
  WriteFile("/local/big.nc", big);
  WriteFile("/local/dir/a.nc", "A");
  WriteFile("/local/dir/z/big.nc", big);
  WriteFile("/udisk-sda1/NC/n.nc", "N");
  WriteFile("/udisk-sda1/NC/big2.nc", big);
  WriteFile("/udisk-sda1/old.nc", "OLD");
  FileSizeLimit full(100 * 1000);
  ASSERT_TRUE(full.Set());
  Select("big.nc");
  FileMgr_SendToOtherStorage();
  EXPECT_EQ(LastAlarmLine(), "Copy failed: /udisk-sda1/big.nc (File too large)");
  Select("big.nc");
  FileMgr_Copy();
  FileMgr_Paste();
  EXPECT_EQ(LastAlarmLine(), "Copy failed: /local/big-cp.nc (File too large)");
  gFakeMessageBoxAnswer = 0;
  Select("dir");
  FileMgr_SendToOtherStorage();
  EXPECT_EQ(LastAlarmLine(), "Copy failed: /udisk-sda1/dir/z/big.nc (File too large)");
  std::filesystem::rename(Host("/local/big.nc"), Host("/local/old.nc"));
  Select("old.nc");
  FileMgr_SendToOtherStorage();
  FileMgr_ImportUsbNc();
  EXPECT_EQ(LastAlarmLine(), "Import failed: /local/big2.nc (File too large)");
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{TEXT_COPY_FAILED, TEXT_COPY_FAILED, 857, TEXT_COPY_FAILED,
                                                 TEXT_COPY_FAILED, TEXT_IMPORT_FAILED}));
  EXPECT_EQ(Names("/udisk-sda1"), (std::set<std::string>{"NC", "old.nc"}));
  EXPECT_EQ(ReadText("/udisk-sda1/old.nc"), "OLD");
  EXPECT_EQ(Names("/local"), (std::set<std::string>{"old.nc", "dir"}));
}

TEST_F(FileOpsTest, StorageSwitch) {
  // Busy: refused, the pick flag is kept.
  gFakeMachineBusy = 1;
  FileMgr_SetDir("/share", STORAGE_SHARE);
  FileMgr_UseLocal(1);
  EXPECT_EQ(FileMgr_WorkListPick(), 1);
  EXPECT_EQ(FileMgr_Storage(), STORAGE_SHARE);
  EXPECT_EQ(FileMgr_SubState(), FILES_SUB_IDLE);
  gFakeMachineBusy = 0;
  FileMgr_StorageToggle();  // share -> local
  EXPECT_EQ(FileMgr_Storage(), STORAGE_LOCAL);
  EXPECT_STREQ(FileMgr_CurrentDir(), "/local");
  EXPECT_EQ(FileMgr_SubState(), FILES_SUB_ENTER);
  FileMgr_StorageToggle();  // no disk, no link: stays
  EXPECT_EQ(FileMgr_Storage(), STORAGE_LOCAL);
  gFakeNetLink = 1;
  gFakeNetConfLine = "10.0.0.5";
  FileMgr_StorageToggle();  // no disk, link: share
  EXPECT_EQ(FileMgr_Storage(), STORAGE_SHARE);
  EXPECT_STREQ(FileMgr_CurrentDir(), "/share");
  FileMgr_StorageToggle();
  AddUsb();
  FileMgr_StorageToggle();  // disk: USB
  EXPECT_EQ(FileMgr_Storage(), STORAGE_USB);
  EXPECT_STREQ(FileMgr_CurrentDir(), "/udisk-sda1");
  gUsbCount = 0;
  FileMgr_SetDir(FileMgr_CurrentDir(), STORAGE_LOCAL);
  FileMgr_UseUsb();
  EXPECT_EQ(gFakeMessageBoxes.back(), 956);
}

TEST_F(FileOpsTest, ShareHostsThatAreNoHostNameMountNothing) {
  ASSERT_TRUE(FileMgr_MountShare("10.0.0.5"));
  const std::string log = ShellLog();
  EXPECT_NE(log.find("mount -t cifs //'10.0.0.5'/'T806' "), std::string::npos) << log;
  for (const char* bad : {"a,b", "h/s", "x y", "", "-o", "h'; reboot"}) EXPECT_FALSE(FileMgr_MountShare(bad)) << bad;
  EXPECT_EQ(ShellLog(), log);
}

TEST_F(FileOpsTest, ImportAndClearLocal) {
  FileMgr_ImportUsbNc();
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{956}));
  AddUsb();
  std::filesystem::create_directories(Host("/udisk-sda1/NC"));
  WriteFile("/local/keep.nc", "K");
  gFakeMessageBoxes.clear();
  FileMgr_ImportUsbNc();  // empty "NC": nothing copied, no failure
  EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{841}));
  WriteFile("/udisk-sda1/NC/n.nc", "N");
  FileMgr_ImportUsbNc();
  EXPECT_EQ(ReadText("/local/n.nc"), "N");
  WriteFile("/local/.hid", "H");
  gFakeMessageBoxAnswer = 1;
  EXPECT_FALSE(FileMgr_ClearLocal());
  EXPECT_TRUE(Exists("/local/keep.nc"));
  gFakeMessageBoxAnswer = 0;
  EXPECT_TRUE(FileMgr_ClearLocal());
  EXPECT_TRUE(std::filesystem::is_empty(Host("/local")));
  for (const char* root : {"", "/", "/local/..", "/a//b", "/mnt/."}) {
    FileMgr_SetLocalRoot(root);
    gFakeMessageBoxes.clear();
    EXPECT_FALSE(FileMgr_ClearLocal());
    EXPECT_EQ(gFakeMessageBoxes, (std::vector<int>{TEXT_CLEAR_FAILED})) << root;
  }
  EXPECT_TRUE(Exists("/mnt/nand1-1"));
}

TEST_F(FileOpsTest, NothingWhileBusy) {
  WriteFile("/local/a.nc", "A");
  Select("a.nc");
  gFakeMachineBusy = 1;
  FileMgr_Copy();
  FileMgr_NewFile();
  FileMgr_Delete();
  EXPECT_FALSE(FileMgr_RenameTo("b.nc"));
  EXPECT_TRUE(FileOps_ClipName().empty());
  EXPECT_TRUE(Exists("/local/a.nc"));
  EXPECT_FALSE(Exists("/local/new-0.nc"));
  EXPECT_TRUE(gFakeMessageBoxes.empty());
  // Emptying the local folder says it is busy (its callers' "done" depends on it).
  EXPECT_FALSE(FileMgr_ClearLocal());
  EXPECT_TRUE(Exists("/local/a.nc"));
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{TEXT_MACHINE_BUSY});
}

// A name whose path passes 79 characters: copy and send say so, a kept
// clipboard entry is reported and dropped; delete and rename take it whole.
TEST_F(FileOpsTest, NamesTooLongForAPathAreReportedOrHandledWhole) {
  AddUsb();
  const std::string longName = std::string(120, 'n') + ".nc";
  WriteFile("/local/" + longName, "L");
  Select(longName);
  FileMgr_Copy();
  EXPECT_TRUE(FileOps_ClipName().empty());
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{TEXT_NAME_TOO_LONG});
  gFakeMessageBoxes.clear();
  FileMgr_SendToOtherStorage();
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{TEXT_NAME_TOO_LONG});
  EXPECT_TRUE(std::filesystem::is_empty(Host("/udisk-sda1")));
  gFakeMessageBoxes.clear();
  FileOps_SetClip(longName, "/local");  // a clipboard entry whose path does not fit
  FileMgr_Paste();
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{TEXT_NAME_TOO_LONG});
  EXPECT_TRUE(FileOps_ClipName().empty());
  gFakeMessageBoxes.clear();
  Select(longName);
  ASSERT_TRUE(FileMgr_RenameTo("short.nc"));
  EXPECT_EQ(ReadText("/local/short.nc"), "L");
  WriteFile("/local/" + longName, "L2");
  Select(longName);
  FileMgr_Delete();
  EXPECT_FALSE(Exists("/local/" + longName));
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{957});  // asked, then deleted
}

// A file pasted or sent onto a folder of its name would land inside the
// folder: refused with the name.
TEST_F(FileOpsTest, CopyOntoAFolderOfTheSameNameIsRefused) {
  AddUsb();
  WriteFile("/local/part.nc", "P");
  std::filesystem::create_directories(Host("/local/sub/part.nc"));
  std::filesystem::create_directories(Host("/udisk-sda1/part.nc"));
  Select("part.nc");
  FileMgr_Copy();
  FileMgr_SetDir("/local/sub", FileMgr_Storage());
  FileMgr_Paste();
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{TEXT_FOLDER_IN_THE_WAY});
  EXPECT_TRUE(std::filesystem::is_empty(Host("/local/sub/part.nc")));
  gFakeMessageBoxes.clear();
  FileMgr_SetDir("/local", FileMgr_Storage());
  Select("part.nc");
  FileMgr_SendToOtherStorage();
  EXPECT_EQ(gFakeMessageBoxes, std::vector<int>{TEXT_FOLDER_IN_THE_WAY});
  EXPECT_TRUE(std::filesystem::is_empty(Host("/udisk-sda1/part.nc")));
}

// The listing's order changes with the names: the renamed entry is selected
// by its new name, files and folders alike.
TEST_F(FileOpsTest, RenameSelectsTheRenamedEntry) {
  for (int i = 0; i < 12; ++i) WriteFile("/local/f" + std::to_string(i) + ".nc", "");
  std::filesystem::create_directories(Host("/local/dir"));
  for (const char* from : {"f3.nc", "f7.nc", "dir"}) {
    const std::string to = std::string("renamed-") + from;
    Select(from);
    ASSERT_TRUE(FileMgr_RenameTo(to));
    EXPECT_EQ(FileMgr_Entry(FileMgr_SelectedRow())->name, to);
  }
}

}  // namespace
