// Network settings of the system screen: addresses and share host into the
// network settings file (checked before they reach the start-up's ifconfig
// or the mount), the Wi-Fi scan parsed here from iwlist's cells, and the
// Wi-Fi configuration written by wpa_passphrase with the pass phrase on its
// standard input, never in an argument, a log or a world-readable file.
#include "screens/management/network_settings.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "core/periph/net_status.h"
#include "core/periph/usb_disk.h"
#include "platform/files.h"
#include "platform/fmt.h"
#include "platform/shell.h"
#include "screens/management/access_levels.h"
#include "screens/management/file_ops.h"
#include "screens/management/share_mount.h"
#include "screens/management/system_screen.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

// The module's record: the settings and the last scan's results. GUI thread
// only (start-up reads the settings before the threads start).
struct NetworkState {
  NetConf conf{};
  int wifiCount = 0;
  char wifiNames[WIFI_MAX_NETWORKS][WIFI_NAME_SIZE] = {};
  char wifiLabels[WIFI_MAX_NETWORKS][WIFI_LABEL_SIZE] = {};
};
NetworkState gNetwork;

constexpr int kInputChars = 20;
constexpr size_t kScanMax = 256 * 1024;
constexpr size_t kWpaConfMax = 64 * 1024;
constexpr size_t kSsidMax = WIFI_NAME_SIZE - 1;
constexpr const char* kUsbWpaName = "/wpa_supplicant.conf";

void BackToSystemMenu() {
  Softkey_SetMenu(SOFTKEY_MENU_SYSTEM, SOFTKEY_KEY_NONE);
  SysScr_SetSubState(SYSTEM_SUB_IDLE);
}

bool HasLineEnd(const char* text) { return std::strpbrk(text, "\r\n") != nullptr; }

// Line n of the file into a buffer, "" when missing.
template <size_t N>
void ReadLineInto(char (&buf)[N], int n) {
  buf[0] = '\0';
  Net_ReadFileLine(buf, N, NETWORK_CONF_PATH, n);
}

// An address line: stored and written; the interface takes it at the next
// start. Refused text changes nothing.
void SetAddress(char* line, size_t size, int ok, const char* text) {
  if (ok != 0 && text != nullptr) {
    if (SysScr_IsValidAddress(text)) {
      Fmt_CopyTo(line, size, text);
      SysScr_WriteNetworkConf();
    } else {
      std::printf("network address refused; the settings stay\n");
      std::fflush(stdout);
    }
  }
  BackToSystemMenu();
}

// The share host: stored, written, shown and mounted at once.
void SetShareHost(int ok, const char* text) {
  NetConf& c = gNetwork.conf;
  if (ok != 0 && text != nullptr) {
    if (!HasLineEnd(text) && Share_IsValidHost(text)) {
      Fmt_CopyTo(c.shareHost, sizeof c.shareHost, text);
      SysScr_WriteNetworkConf();
      SysScr_SetRow(SYSTEM_ID_SHARE_HOST, c.shareHost);
      FileMgr_MountShare(c.shareHost);
    } else {
      std::printf("share host refused; the settings stay\n");
      std::fflush(stdout);
    }
  }
  BackToSystemMenu();
}

// At most WIFI_LABEL_SIZE - 1 bytes of whole characters (a byte of 0x80 or
// above starts a two-byte character).
void CopyLabel(char (&out)[WIFI_LABEL_SIZE], std::string_view text) {
  size_t n = 0;
  while (n < text.size()) {
    const size_t width = static_cast<unsigned char>(text[n]) >= 0x80 ? 2 : 1;
    if (n + width > WIFI_LABEL_SIZE - 1 || n + width > text.size()) break;
    n += width;
  }
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

std::string SignalLabel(std::string_view name, int level) {
  if (level == 0) return "     " + std::string(name);
  const int step = level < 20 ? 0 : level < 40 ? 1 : level < 60 ? 2 : level < 80 ? 3 : 4;
  return std::string("  ") + static_cast<char>(0xD5) + static_cast<char>(0xAE + step) + " " + std::string(name);
}

struct ScanCell {
  std::string name;
  bool named = false;
  int level = 0;
};

// The name of an `ESSID:"..."` line: between its first and its last double
// quote, so a name holding quotes stays whole.
bool EssidOf(std::string_view line, std::string& name) {
  const size_t key = line.find("ESSID:");
  if (key == std::string_view::npos) return false;
  const size_t open = line.find('"', key);
  const size_t close = line.rfind('"');
  name = (open == std::string_view::npos || close <= open) ? std::string() : std::string(line.substr(open + 1, close - open - 1));
  return true;
}

// The link quality of a `Quality=55/70` line.
bool QualityOf(std::string_view line, int& level) {
  const size_t key = line.find("Quality=");
  if (key == std::string_view::npos) return false;
  level = std::atoi(std::string(line.substr(key + 8, 8)).c_str());
  return true;
}

void StoreCell(const ScanCell& c) {
  if (!c.named || c.name.empty() || c.name.size() > kSsidMax || gNetwork.wifiCount >= WIFI_MAX_NETWORKS) return;
  std::memcpy(gNetwork.wifiNames[gNetwork.wifiCount], c.name.data(), c.name.size());
  gNetwork.wifiNames[gNetwork.wifiCount][c.name.size()] = '\0';
  CopyLabel(gNetwork.wifiLabels[gNetwork.wifiCount], SignalLabel(c.name, c.level));
  ++gNetwork.wifiCount;
}

// wpa_passphrase's output without the commented plain-text pass phrase.
std::string WithoutPlainPhrase(std::string_view out) {
  std::string kept;
  size_t pos = 0;
  while (pos < out.size()) {
    size_t end = out.find('\n', pos);
    end = end == std::string_view::npos ? out.size() : end + 1;
    const std::string_view line = out.substr(pos, end - pos);
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line.substr(first, 4) != "#psk") kept += line;
    pos = end;
  }
  return kept;
}

// Runs wpa_passphrase for the network with the phrase on its standard input
// and writes the result (mode 0600) only after it succeeded.
void WriteWpaConf(const char* name, const char* phrase) {
  std::string input = std::string(phrase) + "\n";
  std::string out;
  const int status = Shell_ReadInput("wpa_passphrase {}", {ShArg(name)}, input, out, kWpaConfMax);
  explicit_bzero(input.data(), input.size());
  // The tool echoes the phrase in a comment line; that line never leaves here.
  std::string conf = WithoutPlainPhrase(out);
  explicit_bzero(out.data(), out.size());
  const bool ok = status == 0 && conf.find("network=") != std::string::npos &&
                  File_WriteWholeMode(WPA_CONF_PATH, conf.data(), conf.size(), 0600);
  explicit_bzero(conf.data(), conf.size());
  if (!ok) return FileOps_ReportFailure(TEXT_WIFI_FAILED, name);
  Popup_MessageBox(TEXT_WIFI_WRITTEN, 0);
}

// The first USB disk's copy of the Wi-Fi configuration; false (843 shown)
// without a disk.
bool UsbWpaPath(std::string& path) {
  char mount[USB_MOUNT_TEXT_SIZE] = "";
  if (gUsbCount.load() == 0 || !Usb_CopyMount(0, mount)) {
    Popup_MessageBox(TEXT_NO_USB_DISK, 0);
    return false;
  }
  path = std::string(mount) + kUsbWpaName;
  return true;
}

}  // namespace

const NetConf& SysScr_NetConf() { return gNetwork.conf; }
int SysScr_WifiCount() { return gNetwork.wifiCount; }
const char* SysScr_WifiName(int i) { return i >= 0 && i < WIFI_MAX_NETWORKS ? gNetwork.wifiNames[i] : ""; }
const char* SysScr_WifiLabel(int i) { return i >= 0 && i < WIFI_MAX_NETWORKS ? gNetwork.wifiLabels[i] : ""; }

void SysScr_ResetNetworkState() {
  explicit_bzero(&gNetwork.conf, sizeof gNetwork.conf);  // the pass phrase
  gNetwork.wifiCount = 0;
  std::memset(gNetwork.wifiNames, 0, sizeof gNetwork.wifiNames);
  std::memset(gNetwork.wifiLabels, 0, sizeof gNetwork.wifiLabels);
}

void SysScr_LoadNetworkConf() {
  gNetwork.conf = NetConf{};
  ReadLineInto(gNetwork.conf.passPhrase, 1);
  ReadLineInto(gNetwork.conf.wlanAddr, 2);
  ReadLineInto(gNetwork.conf.ethAddr, 3);
  ReadLineInto(gNetwork.conf.shareHost, 4);
}

bool SysScr_WriteNetworkConf() {
  std::string text = Fmt_Checked("%s\r\n%s\r\n%s\r\n%s\r\n", gNetwork.conf.passPhrase, gNetwork.conf.wlanAddr,
                                 gNetwork.conf.ethAddr, gNetwork.conf.shareHost);
  const bool ok = File_WriteWholeMode(NETWORK_CONF_PATH, text.data(), text.size(), 0600);
  explicit_bzero(text.data(), text.size());
  return ok;
}

bool SysScr_IsValidAddress(const char* text) {
  if (text == nullptr || HasLineEnd(text)) return false;
  if (text[0] == '\0') return true;
  in_addr a{};
  return inet_pton(AF_INET, text, &a) == 1;
}

void SysScr_NetworkMenuCb(int ok, int item, int) {
  if (ok != 0 && item >= NETWORK_ITEM_WLAN_ADDR && item <= NETWORK_ITEM_SHARE_HOST)
    Popup_OpenTitledText(TEXT_INPUT_TITLE, TEXT_ADDRESS_PROMPT, 0, "", kInputChars, SysScr_NetworkInputCb, item);
  BackToSystemMenu();
}

void SysScr_NetworkInputCb(int ok, const char* text, int item) {
  NetConf& c = gNetwork.conf;
  switch (item) {
    case NETWORK_ITEM_WLAN_ADDR: return SetAddress(c.wlanAddr, sizeof c.wlanAddr, ok, text);
    case NETWORK_ITEM_ETH_ADDR: return SetAddress(c.ethAddr, sizeof c.ethAddr, ok, text);
    case NETWORK_ITEM_SHARE_HOST: return SetShareHost(ok, text);
    default: return BackToSystemMenu();
  }
}

void SysScr_ParseScan(const char* output) {
  gNetwork.wifiCount = 0;
  std::memset(gNetwork.wifiNames, 0, sizeof gNetwork.wifiNames);
  std::memset(gNetwork.wifiLabels, 0, sizeof gNetwork.wifiLabels);
  const std::string_view all(output != nullptr ? output : "");
  ScanCell cell;
  bool inCell = false;
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find('\n', pos);
    if (end == std::string_view::npos) end = all.size();
    const std::string_view line = all.substr(pos, end - pos);
    pos = end + 1;
    if (line.find("Cell ") != std::string_view::npos && line.find("Address") != std::string_view::npos) {
      if (inCell) StoreCell(cell);
      cell = ScanCell{};
      inCell = true;
      continue;
    }
    if (!inCell) continue;
    std::string name;
    if (EssidOf(line, name)) {
      cell.name = name;
      cell.named = true;
    } else {
      QualityOf(line, cell.level);
    }
  }
  if (inCell) StoreCell(cell);
}

void SysScr_ScanWifi() {
  if (Param_Int(PARAM_NET_MODE) == 0) return;  // the last results stay
  std::string out;
  if (Shell_Read("iwlist wlan0 scan", {}, out, kScanMax) < 0) return;
  SysScr_ParseScan(out.c_str());
}

void SysScr_WifiConnectCb(int ok, int index, int) {
  if (ok == 0) return BackToSystemMenu();
  SysScr_SetSubState(SYSTEM_SUB_IDLE);
  if (index < 0 || index >= gNetwork.wifiCount) return;  // an empty row
  if (Popup_MessageBox(TEXT_WIFI_ASK, 1) != 0) return;
  char phrase[sizeof gNetwork.conf.passPhrase] = "";
  ReadLineInto(phrase, 1);
  if (phrase[0] == '\0') {
    Popup_MessageBox(TEXT_NO_PASS_PHRASE, 0);
    return;
  }
  WriteWpaConf(gNetwork.wifiNames[index], phrase);
  explicit_bzero(phrase, sizeof phrase);
}

void SysScr_ImportWpaConf() {
  SysScr_SetSubState(SYSTEM_SUB_IDLE);
  std::string usb;
  if (!UsbWpaPath(usb)) return;
  std::vector<uint8_t> bytes;
  if (!File_IsRegular(usb) || !File_ReadAll(usb, bytes, kWpaConfMax)) {
    Popup_MessageBox(TEXT_FILE_MISSING, 0);
    return;
  }
  // Written whole with mode 0600 rather than copied: the disk's file may be
  // readable by anyone, the system's must not be.
  const bool ok = File_WriteWholeMode(WPA_CONF_PATH, bytes.data(), bytes.size(), 0600);
  explicit_bzero(bytes.data(), bytes.size());
  if (!ok) return FileOps_ReportFailure(TEXT_COPY_FAILED, WPA_CONF_PATH);
  Popup_MessageBox(TEXT_DONE, 0);
}

void SysScr_ExportWpaConf() {
  SysScr_SetSubState(SYSTEM_SUB_IDLE);
  std::string usb;
  if (!UsbWpaPath(usb)) return;
  if (!File_IsRegular(WPA_CONF_PATH)) {
    Popup_MessageBox(TEXT_FILE_MISSING, 0);
    return;
  }
  if (!FileOps_Copy(TEXT_COPY_FAILED, WPA_CONF_PATH, usb)) return;
  Popup_MessageBox(TEXT_DONE, 0);
}
