// Start-up steps with decisions of their own, each in a fresh sandbox: the
// real shell (file commands run in the sandbox, machine commands recorded,
// every command traced), the real message ring, parameter table, files and
// thread start with real-time refused; recording fakes for the screens, the
// card and the kit. The machine threads' bodies are the fakes' bodies, which
// return at once.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "core/control/io_outputs.h"
#include "core/control/panel_keys.h"
#include "core/control/status_poll.h"
#include "core/machine/factory_passwords.h"
#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/run_log.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "core/periph/serial.h"
#include "interp/exec/macro_vars.h"
#include "interp/parse/lang_texts.h"
#include "platform/lcd.h"
#include "platform/shell.h"
#include "platform/threads.h"
#include "screens/management/file_manager.h"
#include "screens/production/mdi_slots.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_fb_port.h"
#include "tests/fakes/fake_motion_device.h"
#include "tests/fakes/fake_network_settings.h"
#include "tests/fakes/fake_offsets.h"
#include "tests/fakes/fake_param_push.h"
#include "tests/support/sandbox.h"
#include "ui/app_main.h"
#include "app/start.h"
#include "ui/key_input.h"
#include "ui/keypad.h"

namespace {

// Runs the steps of the controller's start-up one at a time, and at the end the whole of
// App_StartUp, and checks what each leaves behind. A test first puts parameters, files and globals
// into a known state, often a deliberately wrong one, then calls a step and reads the shell trace,
// the message ring, the fakes' call log, the thread registry or the globals. Most of that state
// belongs to the process and outlives a test, so SetUp resets the shared part and a test that
// changes more has to put it back itself. The steps are called in the order in which their results
// depend on each other.
class StartUpTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    FakeCalls_Reset();
    gFakeCallSnapshot = nullptr;
    Thread_ClearRegistry();
    Thread_SetRealtimeAllowed(false);
    Shell_SetTrace(true);
    // With all stored parameters at zero a test sets only those it is about. Zero also means
    // something to the steps: no network commands, no serial thread, and a question before the
    // start program.
    for (int n = 0; n < PARAM_STORED_COUNT; ++n) Param_Set(n, 0.0);
    // Ring positions are counted from here, so RingSince(0) gives the lines of the current test
    // and not those of an earlier one.
    gMsgCount = 0;
    SetText(TEXT_BREAK_SLOT_LINE, "slot %d: %s line %d at %02d:%02d:%02d");
  }
  void TearDown() override {
    Shell_SetTrace(false);
    Thread_SetRealtimeAllowed(true);
    // The table holds bare pointers into texts_, so they are cleared before the strings are
    // destroyed. The other order would leave pointers to freed text in a global table.
    for (auto& t : gLangTexts) t.text = nullptr;
    texts_.clear();
    SandboxTest::TearDown();
  }
  // Setting the same number twice keeps the older string in texts_ until TearDown, so a pointer
  // taken from the table earlier stays valid for the rest of the test.
  void SetText(int n, const std::string& text) {
    texts_.push_back(text);
    gLangTexts[static_cast<size_t>(n)].text = texts_.back().data();
  }
  // A target path as the shell sees it: the sandbox root quoted in front.
  std::string Q(const std::string& target) const { return Shell_Quote(root_) + target; }

  static std::vector<MsgEntry> RingSince(int from) {
    std::array<MsgEntry, MSG_RING_SIZE> ring{};
    const int n = Msg_Snapshot(ring);
    std::vector<MsgEntry> v;
    for (int i = std::max(from, n - MSG_RING_SIZE); i < n; ++i) v.push_back(ring[static_cast<size_t>(i % MSG_RING_SIZE)]);
    return v;
  }

  // What the network settings' load leaves (the fake load keeps it).
  static void SetNetConf(const char* phrase, const char* wlan, const char* eth) {
    // Zeroing the whole structure first is what terminates the strings: strncpy writes no zero
    // byte when the source fills the given length, and the copies below stop one byte short of
    // each field.
    gFakeNetConf = NetConf{};
    std::strncpy(gFakeNetConf.passPhrase, phrase, sizeof gFakeNetConf.passPhrase - 1);
    std::strncpy(gFakeNetConf.wlanAddr, wlan, sizeof gFakeNetConf.wlanAddr - 1);
    std::strncpy(gFakeNetConf.ethAddr, eth, sizeof gFakeNetConf.ethAddr - 1);
  }

  // Owns the texts that gLangTexts points to. A deque leaves its elements in place on push_back. A
  // vector would move them when it grows, and a short string keeps its characters inside the
  // object, so the pointers would break.
  std::deque<std::string> texts_;
};

// Used to compare the order of the real commands without the "sync" entries between them, which
// are counted separately.
std::vector<std::string> Without(const std::vector<std::string>& lines, const std::string& drop) {
  std::vector<std::string> out;
  for (const auto& l : lines)
    if (l != drop) out.push_back(l);
  return out;
}

// Runs clean-up, system files and network in turn for each mode and compares the complete list of
// traced commands, so an extra, missing or reordered command fails the test.
TEST_F(StartUpTest, CleanUpSystemFilesAndNetworkCommandsByParameter284) {
  SetNetConf("secret phrase", "10.0.0.7", "192.168.1.20");
  // These strings are compared exactly, down to the two spaces in the copy commands. Q quotes only
  // the sandbox root, so the * in "*bak" stays outside the quotes and the shell expands it; inside
  // them it would be a literal name.
  const std::vector<std::string> cleanUpAndCopies = {
      "mkdir -p " + Q("/local"),
      "rm -f -- " + Q("/mnt/nand1-1/*bak"),
      "rm -f -- " + Q("/mnt/nand1-1/program_start.nc"),
      "/bin/cp " + Q("/mnt/nand1-1/smb.conf") + "  " + Q("/usr/local/samba/lib/smb.conf"),
      "/bin/cp " + Q("/mnt/nand1-1/rcS") + "  " + Q("/etc/init.d/rcS"),
  };
  const std::string wpa = "wpa_supplicant -Dwext -iwlan0 -c" + Shell_Quote(root_ + "/etc/wpa_supplicant.conf") + " -B";
  const std::string smbd = Q("/usr/local/samba/bin/smbd") + " -D";
  const std::string nmbd = Q("/usr/local/samba/bin/nmbd") + " -D";
  struct Case {
    double mode;
    std::vector<std::string> network;
  };
  // Mode 1 asks for both addresses by DHCP, mode 2 sets the two addresses from SetNetConf, and
  // both then start the same two servers. Modes 0 and 3 give no network command.
  const Case cases[] = {
      {0, {}},
      {1, {"udhcpc -b -i eth0 -R", wpa, "udhcpc -b -i wlan0 -R", smbd, nmbd}},
      {2,
       {"ifconfig wlan0 up", wpa, "ifconfig 'wlan0' '10.0.0.7'", "ifconfig eth0 up", "ifconfig 'eth0' '192.168.1.20'",
        smbd, nmbd}},
      {3, {}},
      {1.9, {"udhcpc -b -i eth0 -R", wpa, "udhcpc -b -i wlan0 -R", smbd, nmbd}},  // taken as an integer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // The recorded commands are in a file that outlasts a pass of the loop. Without this, mode 3
    // would still find the lines of mode 2 and fail its check for an empty log.
    std::remove(Shell_LogPath().c_str());
    Param_Set(PARAM_NET_MODE, c.mode);
    Shell_SetTrace(true);
    StartUp_CleanUp();
    StartUp_SystemFiles();
    StartUp_Network();
    const std::vector<std::string> traced = Shell_Trace();
    std::vector<std::string> want = cleanUpAndCopies;
    want.insert(want.end(), c.network.begin(), c.network.end());
    EXPECT_EQ(Without(traced, "sync"), want);
    EXPECT_EQ(std::count(traced.begin(), traced.end(), "sync"), 5);  // after each clean-up and copy
    // Only the network commands are machine commands: recorded, never run.
    std::string log = Exists("/tmp/shell.log") ? ReadText("/tmp/shell.log") : "";
    // One command per line, as in the log. For modes 0 and 3 it stays empty, which matches the
    // empty string used when the log file does not exist.
    std::string wantLog;
    for (const auto& l : c.network) wantLog += l + "\n";
    EXPECT_EQ(log, wantLog);
    // The pass phrase is in no command.
    for (const auto& l : traced) EXPECT_EQ(l.find("secret"), std::string::npos) << l;
  }
}

// Here the effect on files counts, not the command text: "setting.bak" must go while "setting"
// beside it keeps its content. "/local" is removed first so that the clean-up has to create it.
TEST_F(StartUpTest, CleanUpAndCopiesActOnTheSandboxOnly) {
  WriteFile("/mnt/nand1-1/setting.bak", "old");
  WriteFile("/mnt/nand1-1/setting", "keep");
  WriteFile("/mnt/nand1-1/program_start.nc", "M30\n");
  WriteFile("/mnt/nand1-1/smb.conf", "[share]\n");
  WriteFile("/mnt/nand1-1/rcS", "#!/bin/sh\n");
  Test_RemoveTree(Host("/local"));
  StartUp_CleanUp();
  StartUp_CleanUp();  // "/local" already there: silent
  StartUp_SystemFiles();
  EXPECT_TRUE(Exists("/local"));
  EXPECT_FALSE(Exists("/mnt/nand1-1/setting.bak"));
  EXPECT_FALSE(Exists("/mnt/nand1-1/program_start.nc"));
  EXPECT_EQ(ReadText("/mnt/nand1-1/setting"), "keep");
  EXPECT_EQ(ReadText("/usr/local/samba/lib/smb.conf"), "[share]\n");
  EXPECT_EQ(ReadText("/etc/init.d/rcS"), "#!/bin/sh\n");
}

// The text after the address must not reach a command line, so the whole address is dropped, not
// cut at the semicolon. Only that interface is skipped: eth0 still gets its address, and the
// single ring line names wlan0.
TEST_F(StartUpTest, AnAddressThatIsNoDottedIpv4AddressIsSkippedWithAnAlarmLine) {
  SetNetConf("p", "1.2.3.4; reboot", "192.168.1.20");
  Param_Set(PARAM_NET_MODE, 2);
  StartUp_Network();
  const std::vector<std::string> traced = Shell_Trace();
  for (const auto& l : traced) EXPECT_EQ(l.find("reboot"), std::string::npos) << l;
  EXPECT_EQ(std::count(traced.begin(), traced.end(), "ifconfig 'eth0' '192.168.1.20'"), 1);
  const auto ring = RingSince(0);
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_EQ(ring[0].kind, 1);
  EXPECT_NE(std::string(ring[0].text).find("wlan0"), std::string::npos);

  struct Ip {
    const char* text;
    bool ok;
  };
  for (const Ip& ip : {Ip{"10.0.0.7", true}, Ip{"255.255.255.255", true}, Ip{"0.0.0.0", true}, Ip{"256.1.1.1", false},
                       Ip{"1.2.3", false}, Ip{"1.2.3.4.5", false}, Ip{"1..3.4", false}, Ip{"", false},
                       Ip{"1.2.3.4 ", false}, Ip{" 1.2.3.4", false}, Ip{"1234.1.1.1", false}, Ip{"1.2.3.-4", false},
                       Ip{"a.b.c.d", false}, Ip{"1.2.3.4;", false}, Ip{"1.2.3.", false}})
    EXPECT_EQ(StartUp_IsDottedIpv4(ip.text), ip.ok) << ip.text;
}

TEST_F(StartUpTest, CoordinateFileCreatedAsZerosWhenMissingElseLoaded) {
  // A value other than zero, so that the check below proves the parameter was reset as well as the
  // file created.
  Param_Set(PARAM_COORD_FIRST, 12.5);
  StartUp_OperatorFiles();
  ASSERT_TRUE(Exists("/mnt/nand1-1/coordinate"));
  EXPECT_EQ(ReadBytes("/mnt/nand1-1/coordinate"), std::vector<uint8_t>(360, 0));
  EXPECT_EQ(Param_Get(PARAM_COORD_FIRST), 0.0);

  // The file is 45 doubles of 8 bytes, 360 in all. The values run from -20 to 1.5 * 44 - 20 = 46,
  // all different and exact in binary, so a shifted index shows and the comparison needs no
  // tolerance.
  std::vector<uint8_t> bytes(360);
  for (int i = 0; i < 45; ++i) {
    const double v = 1.5 * i - 20;
    std::memcpy(bytes.data() + 8 * i, &v, 8);
  }
  WriteBytes("/mnt/nand1-1/coordinate", bytes);
  StartUp_OperatorFiles();
  for (int i = 0; i < 45; ++i) EXPECT_EQ(Param_Get(PARAM_COORD_FIRST + i), 1.5 * i - 20) << i;
  // The MDI lines and the work list are read by their owners, in order.
  EXPECT_EQ(FakeCalls_Names({"MainScr_LoadMdiBlocks", "WorkList_LoadCurrent"}),
            (std::vector<std::string>{"MainScr_LoadMdiBlocks", "WorkList_LoadCurrent", "MainScr_LoadMdiBlocks",
                                      "WorkList_LoadCurrent"}));
}

TEST_F(StartUpTest, HistoryLoadedWithItsNewestRecordOrCleared) {
  gRunStartTime = 0;
  {
    // The block ends the lock before StartUp_LoadHistory is called, leaving that step free to take
    // the mutex itself.
    std::lock_guard lock(gHistoryMutex);
    gHistory[3].endTime = 99;
  }
  StartUp_LoadHistory();
  EXPECT_EQ(gHistoryNewest.load(), -1);
  EXPECT_EQ(gHistory[3].endTime, 0u);
  EXPECT_EQ(gRunStartTime.load(), 0u);

  // The newest record is the one with the latest end time, not the highest index: record 7 ended
  // 100 seconds after record 12, so 7 is expected.
  HistoryTable table{};
  table[7].endTime = 1'700'000'100;
  table[12].endTime = 1'700'000'000;
  std::strcpy(table[7].name, "part.nc");
  std::vector<uint8_t> bytes(sizeof table);
  std::memcpy(bytes.data(), &table, sizeof table);
  WriteBytes("/mnt/nand1-1/processing", bytes);
  const uint32_t start = 1'650'000'000;
  // The two pointers select the vector's range constructor, which copies the four bytes of start
  // in the host's byte order.
  WriteBytes("/mnt/nand1-1/processing1", {reinterpret_cast<const uint8_t*>(&start), reinterpret_cast<const uint8_t*>(&start) + 4});
  StartUp_LoadHistory();
  EXPECT_EQ(gHistoryNewest.load(), 7);
  EXPECT_STREQ(gHistory[7].name, "part.nc");
  EXPECT_EQ(gHistory[12].endTime, 1'700'000'000u);
  EXPECT_EQ(gRunStartTime.load(), start);
}

// Each value is first set to something other than its default, so a step that forgets one is
// caught. The loop runs for two panels: type 0 has 20 inputs and no keypad, type 3 has 24 inputs
// and a keypad.
TEST_F(StartUpTest, RunTimeDefaultsFollowThePanelType) {
  struct Case {
    int panel;
    int inputs;
    int keypad;
  };
  for (const Case c : {Case{0, 20, 0}, Case{3, 24, 1}}) {
    SCOPED_TRACE(c.panel);
    gPanelType = c.panel;
    gFeedOverride = 37;
    gSpindleOverride = 250;
    gRapidOverride = 1;
    gAccessLevel = 2;
    gStopRequest = 2;
    const int lines = gMsgCount.load();
    gSerialLineReady = 1;
    gPostedKey.flag = 1;
    MainScr_SetQuickSlot(2, "/local/a.nc");
    gStatusBits[1] = 0xFF;
    gStatusLedBits[3] = 1;
    // The system variables are preset to the opposite of what is expected: #1508 must go from 0 to
    // 1, while #1514, #2005 and #1517 must return to 0.
    SysVar_Set(1508, 0.0);
    SysVar_Set(1514, 3.0);
    SysVar_Set(2005, 4.0);
    SysVar_Set(1515 + 2, 1.0);
    // Read as an integer: 1.7 has to give input mode 1, not 2.
    Param_Set(PARAM_INPUT_MODE, 1.7);
    StartUp_ServiceValues();
    StartUp_RunTimeDefaults();
    EXPECT_EQ(gMsgCount.load(), lines);  // earlier steps' lines stay
    EXPECT_EQ(gOutputCount.load(), 21);
    EXPECT_EQ(gInputCount.load(), c.inputs);
    EXPECT_EQ(gKeypadPresent.load(), c.keypad);
    EXPECT_EQ(gFeedOverride.load(), 100);
    EXPECT_EQ(gSpindleOverride.load(), 100);
    EXPECT_EQ(gRapidOverride.load(), 100);
    EXPECT_EQ(gStopRequest.load(), 0);
    EXPECT_EQ(gAccessLevel.load(), -1);
    EXPECT_EQ(gSerialLineReady.load(), 0);
    EXPECT_EQ(gPostedKey.flag.load(), 0);
    EXPECT_EQ(MainScr_QuickSlot(2)[0], '\0');
    EXPECT_EQ(gStatusBits[1].load(), 0u);
    EXPECT_EQ(gStatusLedBits[3].load(), 0u);
    EXPECT_EQ(SysVar_Get(1508), 1.0);
    EXPECT_EQ(SysVar_Get(1514), 0.0);
    EXPECT_EQ(SysVar_Get(2005), 0.0);
    EXPECT_EQ(SysVar_Get(1517), 0.0);
    // The eight variables #2072 to #2079 take the LED numbers of key codes 92 to 99, in the same
    // order.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(SysVar_Get(2072 + k), Io_LedForCode(92 + k)) << k;
    EXPECT_STREQ(FileMgr_LocalRoot(), "/local");
    EXPECT_STREQ(FileMgr_ShareRoot(), "/share");
    EXPECT_EQ(gInputMode.load(), 1);
    EXPECT_EQ(Param_Get(PARAM_SERVICE_CODE), Build_ServiceCode());
    EXPECT_EQ(Param_Get(PARAM_TOOLPATH_VIEW), 0.0);
    EXPECT_EQ(FakeCalls_LastArgs("RunLog_Timer"), std::vector<double>{2});
  }
  // Some user key has a LED on either panel: the table is not all zeros.
  double any = 0;
  for (int k = 0; k < 8; ++k) any += SysVar_Get(2072 + k);
  EXPECT_NE(any, 0.0);
}

TEST_F(StartUpTest, LogoWaitFollowsParameter248WithinRange) {
  struct Case {
    double value;
    double after;
    double delay;  // kit delay units of 100 us
  };
  // Values from 0 up to but not including 11 are kept; anything else is replaced by 1 and stored
  // back. -0.5 is replaced although it would truncate to 0, and so is NaN, which compares false
  // with every limit. The delay follows the corrected value: 2.5 seconds are 25000 units of 100
  // us.
  const Case cases[] = {{-1.0, 1.0, 10000}, {11.0, 1.0, 10000}, {NAN, 1.0, 10000}, {0.0, 0.0, 0},
                        {2.5, 2.5, 25000},  {10.9, 10.9, 109000}, {-0.5, 1.0, 10000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    FakeCalls_Reset();
    Param_Set(PARAM_LOGO_SECONDS, c.value);
    StartUp_Logo();
    EXPECT_EQ(Param_Get(PARAM_LOGO_SECONDS), c.after);
    // The picture is drawn before the wait. The delay is called even for 0 seconds, with a length
    // of 0.
    EXPECT_EQ(FakeCalls_Names({"Bmp_ShowFile", "GUI_X_Delay"}), (std::vector<std::string>{"Bmp_ShowFile", "GUI_X_Delay"}));
    EXPECT_EQ(FakeCalls_LastArgs("GUI_X_Delay"), std::vector<double>{c.delay});
  }
}

struct WantThread {
  std::string name;
  int policy;
  int priority;
};

TEST_F(StartUpTest, MachineThreadsWithTheirPoliciesWhenRealTimeIsRefused) {
  // Listed in the order of starting, since the registry is compared with it by index. serial_rx
  // stands last, so the run without serial lines matches the first five rows.
  const std::vector<WantThread> six = {{"control", SCHED_FIFO, 90}, {"eeprom", SCHED_FIFO, 20}, {"stream", SCHED_RR, 80},
                                       {"run", SCHED_RR, 60},       {"jog", SCHED_RR, 60},       {"serial_rx", SCHED_RR, 40}};
  // Any value other than zero asks for the serial thread, so -1 must give six threads just as 1
  // does.
  for (int serial : {0, 1, -1}) {
    SCOPED_TRACE(serial);
    Thread_ClearRegistry();
    Param_Set(PARAM_SERIAL_LINES, serial);
    testing::internal::CaptureStdout();
    StartUp_MachineThreads();
    const std::string out = testing::internal::GetCapturedStdout();
    const auto reg = Thread_Registry();
    ASSERT_EQ(reg.size(), serial != 0 ? 6u : 5u);
    size_t refusedLines = 0;
    for (size_t i = 0; i < reg.size(); ++i) {
      EXPECT_EQ(reg[i].name, six[i].name);
      EXPECT_EQ(reg[i].policy, six[i].policy) << six[i].name;
      EXPECT_EQ(reg[i].priority, six[i].priority) << six[i].name;
      EXPECT_TRUE(reg[i].detached && reg[i].started && reg[i].fellBack) << six[i].name;
      refusedLines += out.find("thread " + six[i].name + ": real-time scheduling refused") != std::string::npos;
    }
    EXPECT_EQ(refusedLines, reg.size()) << out;
    // One alarm-class ring line for all of them.
    const auto ring = RingSince(gMsgCount.load() - 1);
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_EQ(ring[0].kind, 1);
    EXPECT_EQ(std::string(ring[0].text),
              "real-time scheduling refused: " + std::to_string(reg.size()) + " machine threads run at default priority");
  }
  // Three runs of the loop, one line each: the refusal is summed up per start and not reported per
  // thread.
  EXPECT_EQ(gMsgCount.load(), 3);
}

// A thread that fails stays in the registry with started false, so there are six entries but only
// five running. The ring gets the failure first and then the summary, whose count of 5 leaves the
// failed thread out.
TEST_F(StartUpTest, AThreadThatCannotBeMadeIsReportedAndTheOthersStart) {
  Param_Set(PARAM_SERIAL_LINES, 1);
  Thread_InjectFailure("stream");
  testing::internal::CaptureStdout();
  StartUp_MachineThreads();
  const std::string out = testing::internal::GetCapturedStdout();
  const auto reg = Thread_Registry();
  ASSERT_EQ(reg.size(), 6u);
  for (const auto& t : reg) EXPECT_EQ(t.started, t.name != "stream") << t.name;
  EXPECT_NE(out.find("thread stream: cannot be created"), std::string::npos) << out;
  auto ring = RingSince(0);
  ASSERT_EQ(ring.size(), 2u);
  EXPECT_EQ(ring[0].kind, 1);
  EXPECT_STREQ(ring[0].text, "thread stream could not be started");
  EXPECT_STREQ(ring[1].text, "real-time scheduling refused: 5 machine threads run at default priority");
  // The process's own real-time request: one printed line, one ring line.
  testing::internal::CaptureStdout();
  StartUp_Scheduling();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "process: real-time scheduling refused (Operation not permitted), keeping default scheduling\n");
  ring = RingSince(2);
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_EQ(ring[0].kind, 1);
}

// A damaged operator file is named in one ring line and not loaded: 1 MB of
// random bytes in "processing" no longer fills the history.
TEST_F(StartUpTest, DamagedOperatorFilesAreNamedAndNotLoaded) {
  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 rng(49);
  std::vector<uint8_t> random(1 << 20);
  for (auto& b : random) b = static_cast<uint8_t>(rng());
  HistoryTable table{};
  table[2].endTime = 1'700'000'000;
  // Filling the whole name leaves no zero byte inside the field, which makes the record unreadable
  // as text. Index 2 is reported as "record 3" because the messages count from 1.
  std::memset(table[2].name, 'x', sizeof table[2].name);  // no terminator
  std::vector<uint8_t> unterminated(sizeof table);
  std::memcpy(unterminated.data(), &table, sizeof table);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* line;
  } cases[] = {
      {"random", random, "processing damaged (more than 4800 bytes): the history starts empty"},
      {"short", std::vector<uint8_t>(100, 0), "processing damaged (100 bytes, not 4800): the history starts empty"},
      {"no terminator", unterminated, "processing damaged (record 3 holds no text): the history starts empty"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteBytes("/mnt/nand1-1/processing", c.bytes);
    // Taken before the step so that RingSince(first) holds only the line of this case.
    const int first = gMsgCount.load();
    StartUp_LoadHistory();
    EXPECT_EQ(gHistoryNewest.load(), -1);
    EXPECT_EQ(gHistory[2].endTime, 0u);
    const auto ring = RingSince(first);
    ASSERT_EQ(ring.size(), 1u);
    EXPECT_STREQ(ring[0].text, c.line);
  }
  // The other stored images by the same rules.
  WriteBytes("/mnt/nand1-1/mdiblock", std::vector<uint8_t>(121, 'a'));
  EXPECT_EQ(StartUp_ImageDamage({"/mnt/nand1-1/mdiblock", MDI_LINE_SIZE, MDI_LINE_COUNT, false, 0, MDI_LINE_SIZE}),
            "121 bytes, not 720");
  // Two lines of 120 bytes, fewer than the six of a full file of 720. Whole lines are accepted in
  // any such number, while the 121 bytes above end inside a line. The newline at offset 120 opens
  // the second line and makes it "record 2"; with a letter there instead, the same file passes.
  std::vector<uint8_t> lines(240, 0);
  lines[120] = '\n';
  WriteBytes("/mnt/nand1-1/mdiblock", lines);
  EXPECT_EQ(StartUp_ImageDamage({"/mnt/nand1-1/mdiblock", MDI_LINE_SIZE, MDI_LINE_COUNT, false, 0, MDI_LINE_SIZE}),
            "record 2 holds no text");
  lines[120] = 'G';
  WriteBytes("/mnt/nand1-1/mdiblock", lines);
  EXPECT_EQ(StartUp_ImageDamage({"/mnt/nand1-1/mdiblock", MDI_LINE_SIZE, MDI_LINE_COUNT, false, 0, MDI_LINE_SIZE}), "");
  EXPECT_EQ(StartUp_ImageDamage({"/mnt/nand1-1/none", 4, 1, true, 0, 0}), "");  // missing: a new machine
  WriteBytes("/mnt/nand1-1/processing1", {1, 2, 3});
  gRunStartTime = 0;
  const int first = gMsgCount.load();
  // A history of the right size with only zeros is accepted without a line, so the one line
  // expected below can come only from the start time file.
  WriteBytes("/mnt/nand1-1/processing", std::vector<uint8_t>(sizeof(HistoryTable), 0));
  StartUp_LoadHistory();
  EXPECT_EQ(gRunStartTime.load(), 0u);
  const auto ring = RingSince(first);
  ASSERT_EQ(ring.size(), 1u);
  EXPECT_STREQ(ring[0].text, "processing1 damaged (3 bytes, not 4): the job's start time is unknown");
}

TEST_F(StartUpTest, StartUpLinesOneForEachBreakpointSlotAndABadTemplateLiterally) {
  SetText(TEXT_POWER_FAILS, "Power failures: ");
  SetText(TEXT_OPERATING_TIME, " operating time ");
  gPowerFailCount = 4;
  // 360125 seconds, shown as 100:02:05: the hours run on past 24 and take as many digits as they
  // need.
  gOperatingSeconds = 100 * 3600 + 2 * 60 + 5;
  FakeCalls_Script("Break_ReadRecord", {0, 1, 0, 0, 0, 0, 0, 1});  // slots 2..9: 3 and 9 hold records
  StartUp_Log();
  auto ring = RingSince(0);
  ASSERT_EQ(ring.size(), 3u);
  EXPECT_STREQ(ring[0].text, "Power failures: 4, operating time 100:02:05");
  EXPECT_STREQ(ring[1].text, "slot 2:  line 0 at 100:02:05");
  EXPECT_STREQ(ring[2].text, "slot 8:  line 0 at 100:02:05");
  EXPECT_EQ(FakeCalls_Count("Break_ReadRecord"), 8);

  // The template comes from a language file and must fit the arguments given to it. One that does
  // not is shown as plain text; used as a format, its %s and %n would read and write through
  // arguments that are no such pointers.
  SetText(TEXT_BREAK_SLOT_LINE, "%n%s%s%s");
  FakeCalls_Script("Break_ReadRecord", {1, 0, 0, 0, 0, 0, 0, 0});
  StartUp_Log();
  ring = RingSince(3);
  ASSERT_EQ(ring.size(), 2u);
  EXPECT_STREQ(ring[1].text, "%n%s%s%s");
}

// The limit is 100000 either way and is itself still allowed: axis 0 at 100000.5 and axis 2 at
// -250000 are preset to zero, while axis 1 at exactly 100000 is left alone. The value behind the
// fourth axis is ignored, as only gAxisCount axes are looked at.
TEST_F(StartUpTest, StoredPositionsOutOfAnyTravelArePresetToZero) {
  gAxisCount = 4;
  Param_Set(PARAM_MACHINE_POS + 0, 100000.5);
  Param_Set(PARAM_MACHINE_POS + 1, 100000.0);
  Param_Set(PARAM_MACHINE_POS + 2, -250000.0);
  Param_Set(PARAM_MACHINE_POS + 3, -99999.0);
  Param_Set(PARAM_MACHINE_POS + 4, 1e9);  // no such axis
  SysVar_Set(1993, 5.0);
  StartUp_Positions();
  EXPECT_EQ(FakeCalls_Count("Io_PresetAxisUnits"), 2);
  std::vector<std::vector<double>> presets;
  for (const auto& c : gFakeCalls)
    if (c.name == "Io_PresetAxisUnits") presets.push_back(c.args);
  EXPECT_EQ(presets, (std::vector<std::vector<double>>{{0, 0.0}, {2, 0.0}}));
  EXPECT_EQ(gSpindleStateText.load(), 40);
  EXPECT_TRUE(gSpindleText.Is("M5"));
  EXPECT_EQ(SysVar_Get(1993), 0.0);
  // SetUp does not reset the axis count, so it is put back here for the tests that follow.
  gAxisCount = 3;
}

TEST_F(StartUpTest, StartProgramAsksOnlyWhenParameters127And100AreZero) {
  WriteFile("/mnt/nand1-1/sysstart.nc", "G0 X0\n");
  // The fakes store this text with each call, which gives the value of #1992 at the moment of the
  // call. Reading the variable after the step could not show whether it was set before the run was
  // requested.
  gFakeCallSnapshot = [] { return std::to_string(SysVar_Get(1992)); };
  struct Case {
    double p127, p100;
    int answer;  // 0 OK, 1 Cancel
    bool asked;
    double answerVar;
  };
  // Fractions below 1 count as zero, so 0.5 and 0.4 still ask. OK gives 1 in #1992 and Cancel 0;
  // without a question it is 0 too. The program is run in all five cases, so Cancel is an answer
  // for the program to read and does not prevent the run.
  const Case cases[] = {{1, 0, 0, false, 0.0}, {0, 1, 0, false, 0.0}, {0, 0, 0, true, 1.0},
                        {0, 0, 1, true, 0.0},  {0.5, 0.4, 0, true, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p127 << "/" << c.p100 << "/" << c.answer);
    FakeCalls_Reset();
    Param_Set(PARAM_START_NO_ASK, c.p127);
    Param_Set(PARAM_AXIS_RUN_LOCK, c.p100);
    FakeCalls_Script("Popup_MessageBox", {c.answer});
    // A value that no case expects, so a step that leaves the variable untouched is noticed.
    SysVar_Set(1992, 7.0);
    StartUp_RunStartProgram();
    EXPECT_EQ(FakeCalls_Count("Popup_MessageBox"), c.asked ? 1 : 0);
    if (c.asked) {
      EXPECT_EQ(FakeCalls_LastArgs("Popup_MessageBox"), std::vector<double>{140});
    }
    // The answer is in #1992 before the run is requested.
    ASSERT_EQ(FakeCalls_Count("RunLog_RunAuxFile"), 1);
    EXPECT_EQ(gFakeCalls.back().text, "/mnt/nand1-1/sysstart.nc");
    EXPECT_EQ(gFakeCalls.back().snapshot, std::to_string(c.answerVar));
  }
  // Without the file the step does nothing at all: no question, no run, and #1992 keeps its 7.
  std::remove(Host("/mnt/nand1-1/sysstart.nc").c_str());
  FakeCalls_Reset();
  SysVar_Set(1992, 7.0);
  StartUp_RunStartProgram();
  EXPECT_TRUE(gFakeCalls.empty());
  EXPECT_EQ(SysVar_Get(1992), 7.0);
  gFakeCallSnapshot = nullptr;
}

// The whole sequence on fakes that fail where a board part can be missing
// (no motion card, no serial ports, no logo) and with a machine thread that
// cannot be made: every step still runs, in order, and the loop would start
// at pass 0 on the production screen.
TEST_F(StartUpTest, AWholeStartUpRunsEveryStepInOrderWhenPartsOfTheBoardAreMissing) {
  // Not zero, so that the check for pass 0 at the end proves a reset.
  gMainLoopPass = 17;
  Thread_InjectFailure("jog");
  FakeFb_Configure(FakeFbConfig{});
  // These counters are compared by their increase, because they are globals of the process and
  // earlier tests may have raised them.
  const int pushes = gFakeApplyParamsCalls.load();
  const int boardReads = gFakeReadBoardInfoCalls.load();
  const int offsetSelections = gFakeSelectToolOffsetsCalls.load();
  App_StartUp();
  EXPECT_EQ(gFakeReadBoardInfoCalls.load(), boardReads + 1);
  EXPECT_GT(gFakeSelectToolOffsetsCalls.load(), offsetSelections);
  EXPECT_EQ(gFakeApplyParamsCalls.load(), pushes + 2);  // before the ready output and again once threads run
  const std::vector<std::string> steps = {
      "Card_Open", "Lang_LoadStartupFiles", "GcProg_IndexLibraries", "MainScr_LoadMdiBlocks",
      "WorkList_LoadCurrent", "Param_CheckLimits", "RunLog_Timer", "Io_SetFuncOutput", "Card_InitKeyScan", "KitPort_Register", "Bmp_ShowFile", "GUI_X_Delay",
      "Serial_OpenSP0", "Serial_OpenSP1", "Io_LedTest", "StatusBar_Create", "Softkey_CreateBar",
      "MainScr_Create", "FileMgr_Create", "ParamScr_Create", "PortScr_Create", "TrailScr_Create", "MsgScr_Create",
      "SysScr_Create", "Popup_CreateTextFrame", "Keypad_Create", "ParamScr_BuildList", "PortScr_BuildRows",
      "Softkey_SetTextBase", "App_ShowScreen", "Softkey_SetMenu", "SimView_Init", "MainScr_AxisRows", "MainScr_ShowSpindleMode",
      "Popup_CreateWidgets", "Jog_CoupleAxes", "Eeprom_LoadAtStart", "Status_Poll",
      "Card_WrapRotaryAxes", "Usb_Poll", "Status_Poll", "MainLoop_Reset"};
  // The list serves both as filter and as expected order. Status_Poll stands in it twice, so the
  // filter gets each name once, while the calls returned keep their repeats.
  std::vector<std::string> unique;
  for (const auto& n : steps)
    if (std::find(unique.begin(), unique.end(), n) == unique.end()) unique.push_back(n);
  // Compared as printed text, so a failure shows both sequences in full.
  EXPECT_EQ(testing::PrintToString(FakeCalls_Names(unique)), testing::PrintToString(steps));
  EXPECT_EQ(FakeCalls_Count("Break_ReadRecord"), 8);
  EXPECT_EQ(FakeCalls_LastArgs("App_ShowScreen"), std::vector<double>{SCREEN_MAIN});
  EXPECT_EQ(FakeCalls_LastArgs("Softkey_SetMenu"), (std::vector<double>{0, 0}));
  EXPECT_EQ(FakeCalls_LastArgs("Io_SetFuncOutput"), (std::vector<double>{742, 1}));
  EXPECT_EQ(gScreenIndex.load(), SCREEN_MAIN);
  EXPECT_EQ(gMainLoopPass, 0);
  // Five entries, as the serial thread is not wanted here. Index 4 is "jog", the one made to fail,
  // and the steps after it have still run.
  EXPECT_EQ(Thread_Registry().size(), 5u);
  EXPECT_FALSE(Thread_Registry()[4].started);
  EXPECT_EQ(Run_State(), -1.0);
  EXPECT_EQ(SysVar_Get(SYSVAR_PAUSE_REQUEST), 0.0);
  EXPECT_EQ(Param_Get(PARAM_AXIS_RUN_LOCK), 0.0);
  const auto traced = Shell_Trace();
  ASSERT_FALSE(traced.empty());
  EXPECT_EQ(traced.front(), "mkdir -p " + Q("/local"));
  EXPECT_TRUE(Exists("/mnt/nand1-1/coordinate"));
  EXPECT_FALSE(RingSince(0).empty());  // the start-up line
  // The kit drives the framebuffer: the display driver was registered.
  EXPECT_NE(FakeFb_Buffer(), nullptr);
  Lcd_CloseFramebuffer();
}

}  // namespace
