// Network status: file lines, carriers, link state, the loopback address and
// the Wi-Fi pipelines over scripted iwconfig output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/periph/net_status.h"
#include "core/machine/param_table.h"
#include "platform/host_devices.h"
#include "platform/shell.h"
#include "tests/support/sandbox.h"

namespace {

// Runs the network status calls against planted inputs: the tests write files under the sandbox or
// script the text of iwconfig, then compare the return value and the output. Outputs are filled
// with a marker beforehand in many checks, so a refused call can be told from one that wrote
// something. Scripted command output and the network mode are shared by the whole program. SetUp
// therefore clears the scripts and sets mode 1, and TearDown clears them again so that no script
// reaches a later test.
class NetStatusTest : public SandboxTest {
 protected:
  void SetUp() override {
    SandboxTest::SetUp();
    Shell_ClearScriptedOutputs();
    gParamTable[PARAM_NET_MODE].value = 1;
  }
  void TearDown() override {
    Shell_ClearScriptedOutputs();
    SandboxTest::TearDown();
  }
  // A null text removes the carrier file instead of writing an empty one, which keeps "no file"
  // and "empty file" apart as two cases. The result of the removal is ignored, so a file that is
  // already gone does no harm.
  void Carriers(const char* eth, const char* wlan) {
    // Naming std::pair in the first element fixes the element type of the list; the second can
    // then be a plain brace pair.
    for (auto [path, text] : {std::pair{"/sys/class/net/eth0/carrier", eth}, {"/sys/class/net/wlan0/carrier", wlan}}) {
      if (text)
        WriteFile(path, text);
      else
        std::remove(Host(path).c_str());
    }
  }
};

TEST_F(NetStatusTest, ReadFileLine) {
  WriteFile("/mnt/nand1-1/four", "one\ntwo\nthree\nfour\n");
  WriteFile("/mnt/nand1-1/network.conf", "a\r\nb\r\n");
  WriteFile("/mnt/nand1-1/long", std::string(300, 'x') + "\nsecond\n");
  WriteFile("/mnt/nand1-1/nolf", "first\r\nlast");
  // Lines count from 1, and size includes the terminator: size 4 turns "three" into "thr". Result
  // 1 means the line was found.
  const struct {
    const char* name;
    const char* path;
    int n;
    size_t size;
    int result;
    std::string out;  // "keep" when out must stay as it was
  } cases[] = {
      {"line past the end", "/mnt/nand1-1/four", 5, 64, 0, "keep"},
      {"last line", "/mnt/nand1-1/four", 4, 64, 1, "four"},
      {"CR LF cut", "/mnt/nand1-1/network.conf", 2, 64, 1, "b"},
      {"line 0", "/mnt/nand1-1/four", 0, 64, 0, "keep"},
      {"missing file", "/mnt/nand1-1/none", 1, 64, 0, "keep"},
      {"long line counts once", "/mnt/nand1-1/long", 2, 64, 1, "second"},
      {"long line cut at 199", "/mnt/nand1-1/long", 1, 256, 1, std::string(199, 'x')},
      {"small buffer", "/mnt/nand1-1/four", 3, 4, 1, "thr"},
      {"8-byte buffer", "/mnt/nand1-1/long", 1, 8, 1, "xxxxxxx"},
      {"last line without end", "/mnt/nand1-1/nolf", 2, 64, 1, "last"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Larger than the biggest size passed (256).
    char out[300];
    std::strcpy(out, "keep");
    EXPECT_EQ(Net_ReadFileLine(out, c.size, c.path, c.n), c.result);
    EXPECT_EQ(std::string(out), c.out);
  }
  char out[8] = "keep";
  // A null buffer or a null path gives 0, and the valid buffer stays untouched.
  EXPECT_EQ(Net_ReadFileLine(nullptr, 8, "/mnt/nand1-1/four", 1), 0);
  EXPECT_EQ(Net_ReadFileLine(out, sizeof out, nullptr, 1), 0);
  EXPECT_STREQ(out, "keep");
}

TEST_F(NetStatusTest, CarrierIsOneOnlyForOne) {
  const struct {
    const char* text;  // null: no carrier file
    int up;
  } cases[] = {{"1\n", 1}, {"1", 1}, {"0\n", 0}, {"", 0}, {nullptr, 0}, {"2", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(missing)");
    // Both interfaces get the same text, so one table serves both lookups.
    Carriers(c.text, c.text);
    EXPECT_EQ(Net_GetCarrier(0), c.up);
    EXPECT_EQ(Net_GetCarrier(1), c.up);
  }
  // Different contents prove that index 0 reads eth0 and not the file of wlan0.
  Carriers("0", "1");
  EXPECT_EQ(Net_GetCarrier(0), 0);
  EXPECT_EQ(Net_GetCarrier(7), 1);  // any other value is wlan0
}

TEST_F(NetStatusTest, LinkStateByModeAndCarriers) {
  // With a mode of 1 or 2, a single carrier gives 1, both give 3 and none gives 0. Mode 0 gives 0
  // whatever the carriers say, and 0.9 behaves like 0 because the fraction is dropped.
  const struct {
    double mode;
    const char* eth;
    const char* wlan;
    int state;
  } cases[] = {{0, "1", "1", 0}, {1, "1", "1", 3}, {1, "0", "1", 1}, {2, "1", "0", 1},
               {1, "0", "0", 0}, {0.9, "1", "1", 0}, {2, nullptr, nullptr, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    gParamTable[PARAM_NET_MODE].value = c.mode;
    Carriers(c.eth, c.wlan);
    EXPECT_EQ(Net_LinkState(), c.state);
  }
}

TEST_F(NetStatusTest, InterfaceAddress) {
  char out[NET_ADDR_SIZE] = "untouched";
  ASSERT_EQ(Net_GetIfAddr("lo", out, sizeof out), 0);
  EXPECT_STREQ(out, "127.0.0.1");
  // The 16-character name is one too long for a Linux interface name, which has 16 bytes with its
  // terminator.
  for (const char* bad : {"nosuch0", "lo_sixteen_chars", static_cast<const char*>(nullptr), ""}) {
    SCOPED_TRACE(bad ? bad : "(null)");
    std::strcpy(out, "untouched");
    EXPECT_EQ(Net_GetIfAddr(bad, out, sizeof out), -1);
    EXPECT_STREQ(out, "untouched");
  }
  char tiny[4] = "abc";
  EXPECT_EQ(Net_GetIfAddr("lo", tiny, sizeof tiny), -1);
  EXPECT_STREQ(tiny, "abc");
}

TEST_F(NetStatusTest, WifiNameAndQualityFromIwconfig) {
  const std::string reading =
      "wlan0     IEEE 802.11bgn  ESSID:\"shop\"  Nickname:\"x\"\n"
      "          Mode:Managed  Frequency:2.412 GHz  Access Point: 00:11:22:33:44:55\n"
      "          Link Quality=55/70  Signal level=-50 dBm  \n";
  // Splitting the Signal line at '=' leaves "55/70  Signal level" as the second field, and the
  // part before '/' is 55. The name is the text between the first two quotes, so the nickname
  // later in that line does not matter.
  Shell_SetScriptedOutput("iwconfig wlan0", reading);
  EXPECT_EQ(Net_GetWifiInfo(), 55);
  EXPECT_STREQ(gWifiEssid, "shop");
  std::string log = ReadText("/tmp/shell.log");
  EXPECT_NE(log.find("iwconfig wlan0 | grep ESSID | cut -d '\"' -f 2\n"), std::string::npos) << log;
  EXPECT_NE(log.find("iwconfig wlan0 | grep Signal | cut -d '=' -f 2 | cut -d '/' -f 1\n"), std::string::npos) << log;
}

TEST_F(NetStatusTest, WifiNameEdgeCases) {
  // The name holds at most 19 characters, so 26 letters end at 's'. A line without quotes must
  // give an empty name, not the line itself, and a missing Signal line gives quality 0.
  const struct {
    const char* name;
    std::string reading;
    std::string essid;
    int quality;
  } cases[] = {
      {"18 characters", "wlan0 ESSID:\"abcdefghijklmnopqr\"\n Link Quality=7/70  Signal level=-80 dBm\n", "abcdefghijklmnopqr", 7},
      {"19 characters", "wlan0 ESSID:\"abcdefghijklmnopqrs\"\n", "abcdefghijklmnopqrs", 0},
      {"longer name cut", "wlan0 ESSID:\"abcdefghijklmnopqrstuvwxyz\"\n", "abcdefghijklmnopqrs", 0},
      {"not associated", "wlan0     IEEE 802.11bgn  ESSID:off/any\n", "", 0},
      {"nothing scripted", "", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Shell_ClearScriptedOutputs();
    if (!c.reading.empty()) Shell_SetScriptedOutput("iwconfig wlan0", c.reading);
    // An old name shows that each call replaces it, even when nothing was read.
    std::strcpy(gWifiEssid, "old");
    EXPECT_EQ(Net_GetWifiInfo(), c.quality);
    EXPECT_EQ(std::string(gWifiEssid), c.essid);
  }
}

TEST_F(NetStatusTest, HostStandInHasWiredLinkOnly) {
  // Relies on mode 1 from SetUp: with eth0 alone up, the link state is 1.
  ASSERT_EQ(HostDevices_PrepareNetwork(), 0);
  EXPECT_EQ(Net_GetCarrier(0), 1);
  EXPECT_EQ(Net_GetCarrier(1), 0);
  EXPECT_EQ(Net_LinkState(), 1);
  std::strcpy(gWifiEssid, "old");
  EXPECT_EQ(Net_GetWifiInfo(), 0);
  EXPECT_STREQ(gWifiEssid, "");
}

}  // namespace
