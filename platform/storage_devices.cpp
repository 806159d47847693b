// Host stand-ins of the storage device files (see storage_devices.h).
#include "platform/storage_devices.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "platform/paths.h"

namespace {

// Creates plain files that stand in for the board's EEPROM and kernel tables, making the parent
// directories first. Directory errors are not reported on their own; the result depends on the
// file write that follows.
int WriteTable(std::string_view targetPath, std::string_view text) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(Path_Map(targetPath)).parent_path(), ec);
  return File_WriteWhole(targetPath, text.data(), text.size()) ? 0 : -1;
}

}  // namespace

int StorageDevices_PrepareEeprom() {
  // Returning early preserves the stored contents from one run to the next.
  if (File_Exists(EEPROM_DEVICE_PATH)) return 0;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(Path_Map(EEPROM_DEVICE_PATH)).parent_path(), ec);
  std::array<uint8_t, EEPROM_DEVICE_SIZE> blank{};
  blank.fill(0xFF);
  return File_WriteWhole(EEPROM_DEVICE_PATH, blank.data(), blank.size()) ? 0 : -1;
}

int StorageDevices_PrepareUsbTables() {
  int rc = WriteTable(DISK_STATS_PATH,
                      "  31       0 mtdblock0 120 0 960 10 0 0 0 0 0 10 10\n"
                      "  31       1 mtdblock1 4210 0 33680 400 12 0 96 4 0 390 404\n");
  // Written even if the first table failed; either failure makes the result -1.
  if (WriteTable(MOUNT_TABLE_PATH,
                 "rootfs / rootfs rw 0 0\n"
                 "/dev/mtdblock1 /mnt/nand1-1 yaffs2 rw,relatime 0 0\n") != 0)
    rc = -1;
  return rc;
}
