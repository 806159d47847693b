// Network settings of the system screen: the static addresses and the share
// host kept in the network settings file, the Wi-Fi scan and the Wi-Fi
// configuration written for a chosen network, copied to or from a USB disk.
// GUI thread only; every command blocks the main loop until it ends.
#pragma once

#include <cstddef>

inline constexpr const char* NETWORK_CONF_PATH = "/mnt/nand1-1/network.conf";
inline constexpr const char* WPA_CONF_PATH = "/etc/wpa_supplicant.conf";

// The four lines of the network settings file. Line 1 (the Wi-Fi pass
// phrase) is never shown or logged; the file is written whole with mode 0600.
struct NetConf {
  char passPhrase[128];
  char wlanAddr[64];
  char ethAddr[64];
  char shareHost[64];
};
// The settings as the last load or input left them (start-up configures the
// interfaces from them).
const NetConf& SysScr_NetConf();

// Scan results: names kept whole (up to 32 bytes), labels as the list shows
// them (cut on a whole character).
inline constexpr int WIFI_MAX_NETWORKS = 30;
inline constexpr size_t WIFI_NAME_SIZE = 33;
inline constexpr size_t WIFI_LABEL_SIZE = 30;
inline constexpr int WIFI_LIST_MIN_ROWS = 10;
// The networks the last scan found, and network i's name and label (""
// beyond the count).
int SysScr_WifiCount();
const char* SysScr_WifiName(int i);
const char* SysScr_WifiLabel(int i);

// The settings as at start-up before the load (all empty) and no scan
// results.
void SysScr_ResetNetworkState();
// Fills the settings from the file (start-up); missing lines stay empty, longer
// ones are cut to their buffers.
void SysScr_LoadNetworkConf();
// Rewrites the file whole from the settings; false (the file as it was) when it
// cannot be written.
bool SysScr_WriteNetworkConf();
// Addresses: empty or a dotted IPv4 address. Hosts: an IPv4 address or a
// host name (as the share's mount takes it).
bool SysScr_IsValidAddress(const char* text);

// The network menu's items: each opens the input of one setting, which
// hands the item back as its context.
enum NetworkItem : int { NETWORK_ITEM_WLAN_ADDR = 0, NETWORK_ITEM_ETH_ADDR, NETWORK_ITEM_SHARE_HOST };
void SysScr_NetworkMenuCb(int ok, int item, int = 0);
// The input of item (NetworkItem): an address is stored and written, the
// share host also shown and mounted; refused text or another item changes
// nothing.
void SysScr_NetworkInputCb(int ok, const char* text, int item);

// Parses "iwlist wlan0 scan" output into the scan results: each cell's
// ESSID and link quality, a nameless cell dropped, at most 30 networks.
void SysScr_ParseScan(const char* output);
// Runs the scan (nothing with parameter 284 at 0: the last results stay).
void SysScr_ScanWifi();
void SysScr_WifiConnectCb(int ok, int index, int = 0);
// System menu items 3 and 4: the Wi-Fi configuration from or to the first
// USB disk.
void SysScr_ImportWpaConf();
void SysScr_ExportWpaConf();
