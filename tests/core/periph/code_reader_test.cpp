// Code reader over a FIFO of native input events at the sandbox's
// dev/input/event1; the virtual clock's sleep hook plays the reader.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "core/periph/code_reader.h"
#include "platform/host_devices.h"
#include "tests/fakes/fake_ui_services.h"
#include "tests/fakes/virtual_clock.h"
#include "tests/support/sandbox.h"

namespace {

// Value-initialising the event leaves its timestamp zero. For EV_KEY the kernel's values are 0 for
// release, 1 for press and 2 for repeat.
input_event Ev(int type, int code, int value) {
  input_event e{};
  e.type = static_cast<uint16_t>(type);
  e.code = static_cast<uint16_t>(code);
  e.value = value;
  return e;
}
input_event Release(int code) { return Ev(EV_KEY, code, 0); }

std::vector<input_event> Releases(std::initializer_list<int> codes) {
  std::vector<input_event> out;
  for (int c : codes) out.push_back(Release(c));
  return out;
}

class CodeReaderTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    VirtualClock_Reset();
    gFakeSetTexts.clear();
    CodeReader_SetTextHook(Popup_SetText);  // as start-up sets it
    gCodeReaderAbort = 0;
    gCodeReaderBusy = 0;
    ASSERT_EQ(HostDevices_PrepareCodeReader(), 0);
    // O_RDWR lets the test write and the reader read through one descriptor, and on Linux a FIFO
    // opened that way needs no peer. O_NONBLOCK makes a read of the empty FIFO return at once, so
    // the initial drain can end.
    fd_ = ::open(Host("/dev/input/event1").c_str(), O_RDWR | O_NONBLOCK);  // as the key thread opens it
    // Descriptor 0 will not do, because gCodeReaderFd uses 0 for "no reader".
    ASSERT_GE(fd_, 1);
    gCodeReaderFd = fd_;
  }
  void TearDown() override {
    VirtualClock_Reset();
    gCodeReaderFd = 0;
    if (fd_ >= 0) ::close(fd_);
    SandboxTest::TearDown();
  }
  // A failed ASSERT here leaves this helper but not the calling test, which then goes on and fails
  // at its own checks.
  void Send(const std::vector<input_event>& evs) {
    for (const input_event& e : evs) ASSERT_EQ(::write(fd_, &e, sizeof e), static_cast<ssize_t>(sizeof e));
  }
  // The reader sends `scan` once the scan has begun (first pause after the
  // initial drain); on later pauses it runs `later` once. A scan that never
  // ends is aborted after many pauses so a fault cannot hang the test.
  void Script(std::vector<input_event> scan, std::function<void()> later = nullptr) {
    calls_ = 0;  // the clock copies the hook at every sleep: count here
    // The hook runs after Script has returned, so scan and later are captured by value.
    VirtualClock_SetSleepHook([this, scan, later](int64_t) {
      int calls = ++calls_;
      if (calls == 1) {
        busyDuringScan_ = gCodeReaderBusy.load();
        Send(scan);
      } else if (calls == 2 && later) {
        later();
      } else if (calls > 10000) {
        gCodeReaderAbort = 2;
      }
    });
  }

  int fd_ = -1;
  int calls_ = 0;
  // The start value -1 tells a hook that never ran from a busy flag read as 0.
  int busyDuringScan_ = -1;
};

TEST_F(CodeReaderTest, ReleasesUpToEnterBecomeText) {
  std::vector<input_event> hundredFifty;
  // 150 releases of 'a' before Enter: the text must stop at 99 characters.
  for (int i = 0; i < 150; ++i) hundredFifty.push_back(Release(30));
  hundredFifty.push_back(Release(28));
  const struct {
    const char* name;
    std::vector<input_event> scan;
    std::string text;
  } cases[] = {
      {"digits", Releases({2, 3, 4, 28}), "123"},
      {"shift applies to the next code only", Releases({42, 30, 30, 28}), "Aa"},
      {"unknown code ends the text", Releases({2, 99, 3, 28}), "1"},
      {"shifted symbols", Releases({42, 3, 42, 12, 52, 57, 42, 2, 28}), "@_. !"},
      {"99 codes at most", hundredFifty, std::string(99, 'a')},
      {"presses, repeats and other events are ignored",
       {Ev(EV_KEY, 2, 1), Release(2), Ev(EV_KEY, 3, 2), Ev(EV_SYN, 0, 0), Ev(EV_MSC, 28, 0), Ev(EV_KEY, 4, 1),
        Release(3), Ev(EV_KEY, 28, 1), Release(28)},
       "12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Emptied for each case, so a size of 1 below means that this scan set the text exactly once.
    gFakeSetTexts.clear();
    Script(c.scan);
    CodeReader_ReadLine();
    ASSERT_EQ(gFakeSetTexts.size(), 1u);
    EXPECT_EQ(gFakeSetTexts[0], c.text);
    EXPECT_EQ(busyDuringScan_, 1);
    EXPECT_EQ(gCodeReaderBusy.load(), 0);
  }
}

TEST_F(CodeReaderTest, EventsPendingBeforeTheScanAreDropped) {
  // Left in the FIFO, these would read as "45" and Enter; the result "1" comes from code 2 alone,
  // sent after the drain.
  Send(Releases({5, 6, 28}));
  Script(Releases({2, 28}));
  CodeReader_ReadLine();
  ASSERT_EQ(gFakeSetTexts.size(), 1u);
  EXPECT_EQ(gFakeSetTexts[0], "1");
}

TEST_F(CodeReaderTest, AbortEndsScanWithoutText) {
  for (int abort : {1, 2}) {
    SCOPED_TRACE(abort);
    // No Enter is sent, so the scan can end only through the flag. It is raised at the second
    // pause, when codes 2 and 3 are already in the FIFO, and their "12" must not reach the text
    // hook.
    Script(Releases({2, 3}), [abort] { gCodeReaderAbort = abort; });
    CodeReader_ReadLine();
    EXPECT_TRUE(gFakeSetTexts.empty());
    EXPECT_EQ(gCodeReaderAbort.load(), 0);
    EXPECT_EQ(gCodeReaderBusy.load(), 0);
  }
}

TEST_F(CodeReaderTest, NoReaderOrUnpluggedReaderEndsAtOnce) {
  gCodeReaderFd = 0;
  CodeReader_ReadLine();
  // No time slept means that the call returned before its first pause.
  EXPECT_EQ(VirtualClock_SleptUs(), 0);
  EXPECT_EQ(gCodeReaderBusy.load(), 0);

  // Opening and closing yields a number that no longer names an open file. Nothing may open
  // another file before the read, since the kernel hands out the lowest free number again.
  int gone = ::open("/dev/null", O_RDONLY);
  ::close(gone);
  gCodeReaderFd = gone;  // read fails with EBADF: the reader was unplugged
  CodeReader_ReadLine();
  EXPECT_TRUE(gFakeSetTexts.empty());
  EXPECT_EQ(gCodeReaderBusy.load(), 0);
}

TEST(CodeReaderMap, KeymapIsThe81PairTable) {
  std::map<int, int> want;
  // Gives consecutive codes to consecutive characters: run(2, "1234567890") fills 2 to 11.
  auto run = [&](int first, std::string_view chars) {
    for (char c : chars) want[first++] = static_cast<unsigned char>(c);
  };
  want[1] = 0x01;
  run(2, "1234567890");
  want[12] = '-';
  run(16, "qwertyuiop");
  want[28] = 0x1C;
  run(30, "asdfghjkl");
  run(44, "zxcvbnm");
  want[52] = '.';
  want[57] = ' ';
  want[74] = '-';
  want[108] = 'l';
  // Shifted characters sit 200 above the plain code: 3 is '2' and 203 is '@'.
  run(202, "!@#$%^&*()");
  want[212] = '_';
  run(216, "QWERTYUIOP");
  want[228] = 0x1C;
  run(230, "ASDFGHJKL");
  run(244, "ZXCVBNM");
  // Two entries on one code would overwrite each other and lower this count.
  ASSERT_EQ(want.size(), 81u);
  // The range takes in the gaps and both edges, where a code without an entry must map to 0.
  for (int code = -1; code <= 300; ++code) {
    auto it = want.find(code);
    EXPECT_EQ(CodeReader_MapKey(code), it == want.end() ? 0 : it->second) << code;
  }
  EXPECT_EQ(CodeReader_MapKey(203), '@');
  EXPECT_EQ(CodeReader_MapKey(500), 0);
}

}  // namespace
