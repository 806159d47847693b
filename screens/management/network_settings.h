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
extern NetConf gNetConf;

// Scan results: names kept whole (up to 32 bytes), labels as the list shows
// them (cut on a whole character).
inline constexpr int WIFI_MAX_NETWORKS = 30;
inline constexpr size_t WIFI_NAME_SIZE = 33;
inline constexpr size_t WIFI_LABEL_SIZE = 30;
inline constexpr int WIFI_LIST_MIN_ROWS = 10;
extern int gWifiCount;
extern char gWifiNames[WIFI_MAX_NETWORKS][WIFI_NAME_SIZE];
extern char gWifiLabels[WIFI_MAX_NETWORKS][WIFI_LABEL_SIZE];

// Fills gNetConf from the file (start-up); missing lines stay empty, longer
// ones are cut to their buffers.
void SysScr_LoadNetworkConf();
// Rewrites the file whole from gNetConf; false (the file as it was) when it
// cannot be written.
bool SysScr_WriteNetworkConf();
// Addresses: empty or a dotted IPv4 address. Hosts: an IPv4 address or a
// host name (as the share's mount takes it).
bool SysScr_IsValidAddress(const char* text);

void SysScr_NetworkMenuCb(int ok, int item, int = 0);
void SysScr_WirelessIpCb(int ok, const char* text, int = 0);
void SysScr_WiredIpCb(int ok, const char* text, int = 0);
void SysScr_HostIpCb(int ok, const char* text, int = 0);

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
