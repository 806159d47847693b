// Device files of the board's storage: the I2C EEPROM part behind its sysfs
// file and the kernel's disk and mount tables that tell which USB disks are
// mounted. The host build stands in for them with plain files in the sandbox.
#pragma once

#include <string_view>

// The EEPROM part (an AT24C08-class part of 1024 bytes) as the I2C driver
// shows it; read and written with positioned transfers.
inline constexpr std::string_view EEPROM_DEVICE_PATH = "/sys/devices/platform/mxs-i2c.0/i2c-0/0-0050/eeprom";
inline constexpr int EEPROM_DEVICE_SIZE = 1024;

inline constexpr std::string_view DISK_STATS_PATH = "/proc/diskstats";
inline constexpr std::string_view MOUNT_TABLE_PATH = "/proc/mounts";

// Host only: creates the EEPROM file 0xFF-filled, as a blank part reads, when
// it does not exist yet (an existing one keeps what the last run saved).
// 0, or -1 when it cannot be created.
int StorageDevices_PrepareEeprom();

// Host only: disk and mount tables of a machine without a USB disk (a
// NAND-only disk table, the root and NAND mounts). 0 or -1.
int StorageDevices_PrepareUsbTables();
