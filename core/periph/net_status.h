// Network status queries of the start-up sequence, the system screen and the
// file manager: interface addresses, the Wi-Fi name and link quality, the
// carriers of eth0 and wlan0, whether any link is up, and one line of a text
// file (network.conf, cmdstr). All run on the GUI thread.
#pragma once

#include <cstddef>

#include "core/machine/param_numbers.h"

inline constexpr size_t NET_ESSID_SIZE = 20;
inline constexpr size_t NET_LINE_MAX = 199;       // longest line Net_ReadFileLine returns
inline constexpr size_t NET_IFNAME_MAX = 15;      // longer names are refused
inline constexpr size_t NET_ADDR_SIZE = 16;       // "255.255.255.255" and a terminator

// Wi-Fi network name of the last Net_GetWifiInfo.
extern char gWifiEssid[NET_ESSID_SIZE];

// 0 and the dotted IPv4 address of the interface in out; -1 (out untouched)
// for a null or over-long name, an unknown interface or a too small out.
int Net_GetIfAddr(const char* ifName, char* out, size_t outSize);
// Wi-Fi link quality, 0 when it cannot be read; refreshes gWifiEssid.
int Net_GetWifiInfo();
// 1 when the carrier file of eth0 (which 0) or wlan0 (other) reads "1", else 0.
int Net_GetCarrier(int which);
// 1 and line n (from 1) of the file in out, cut at its first CR or LF, at
// most 199 characters and never more than outSize - 1; 0 (out unchanged) when
// the file or the line is missing. A longer line counts as one line.
int Net_ReadFileLine(char* out, size_t outSize, const char* targetPath, int n);
// 0 when parameter 284 is below 1 or no carrier is up, 1 when one is, 3 both.
int Net_LinkState();
