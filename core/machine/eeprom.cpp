// EEPROM access and the power-fail handler: positioned reads and writes of the
// part on one descriptor shared by the GUI, the saver thread, alarm reports
// and the SIGIO handler, and what the handler saves in the time the supply
// still holds.
#include "core/machine/eeprom.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/run_log.h"
#include "core/motion/motion_device.h"
#include "interp/run/breakpoints.h"
#include "platform/convert.h"
#include "platform/paths.h"
#include "platform/storage_devices.h"

static_assert(EEPROM_IMAGE_SIZE == EEPROM_DEVICE_SIZE);

std::atomic<int> gEepromFd{-1};
std::atomic<uint32_t> gOperatingSeconds{0};
std::atomic<uint32_t> gPowerFailCount{0};
std::atomic<int> gEepromValidSlot{-1};
std::atomic<uint32_t> gEepromRunId{0};
std::array<std::atomic<uint32_t>, 2> gEepromSlotRun{};
std::atomic<int> gEepromPowerDown{0};
std::atomic<void (*)(int)> gEepromByteProbe{nullptr};

namespace {

constexpr uint32_t FIRMWARE_ALWAYS_SAVES = 0x2018;
constexpr uint32_t FIRMWARE_NEVER_SAVES = 0x2019;  // and every older one but 0x2018
constexpr uint32_t TICKS_PER_SECOND = 10000;

bool InImage(int offset, int length) {
  return offset >= 0 && length >= 0 && offset <= EEPROM_IMAGE_SIZE && length <= EEPROM_IMAGE_SIZE - offset;
}

// One positioned write; async-signal-safe (pwrite only).
bool RawWrite(int fd, const void* data, int offset, int length) {
  if (fd < 0 || !InImage(offset, length)) return false;
  ssize_t n;
  do {
    n = ::pwrite(fd, data, static_cast<size_t>(length), offset);
  } while (n < 0 && errno == EINTR);
  return n >= 0;
}

bool RawWriteWord(int fd, int offset, uint32_t value) { return RawWrite(fd, &value, offset, sizeof value); }

void SaveAtPowerFail() {
  gEepromPowerDown = 1;
  const int fd = gEepromFd.load();
  if (fd < 0) return;
  const EepromLayout layout = Eeprom_Layout(gAxisCount.load());
  int32_t positions[AXIS_MAX] = {};
  for (int a = 0; a < layout.axisCount; ++a) positions[a] = gAxisPosition[static_cast<size_t>(a)].load();
  RawWrite(fd, positions, EEPROM_POSITIONS_OFFSET, 4 * layout.axisCount);
  RawWriteWord(fd, layout.positionsMarker, EEPROM_MARKER);

  // Outside a main run no breakpoint must survive; in one, only the record
  // the saver validated last (the saver may have been cut off between
  // marking one slot and clearing the other), and only when it is a record
  // of this run.
  const uint32_t run = gEepromRunId.load();
  const int valid = gEepromValidSlot.load();
  const bool mainRun = gProgramRunning.load() != 0 && gAuxRun.load() == 0 && run != 0;
  const bool keep = mainRun && (valid == 0 || valid == 1) && gEepromSlotRun[static_cast<size_t>(valid)].load() == run;
  if (!keep || valid != 0) RawWriteWord(fd, layout.slotAMarker, 0);
  if (!keep || valid != 1) RawWriteWord(fd, layout.slotBMarker, 0);

  RawWriteWord(fd, layout.powerFailCount, gPowerFailCount.fetch_add(1) + 1);
  const int32_t p201 = Conv_TruncI32(Param_Get(PARAM_COUNTER_201));
  const int32_t p202 = Conv_TruncI32(Param_Get(PARAM_PIECES));
  RawWrite(fd, &p201, EEPROM_PARAM_201_OFFSET, sizeof p201);
  RawWrite(fd, &p202, EEPROM_PARAM_202_OFFSET, sizeof p202);
  // The card clock counts from the card's reset, which the power failure
  // ends: what it shows now is this power cycle's operating time.
  const uint32_t cycleSeconds = gCardTick.load() / TICKS_PER_SECOND;
  const uint32_t seconds = gOperatingSeconds.fetch_add(cycleSeconds) + cycleSeconds;
  RawWriteWord(fd, EEPROM_OPERATING_SECONDS_OFFSET, seconds);
  RawWriteWord(fd, EEPROM_LAST_RUN_SECONDS_OFFSET, gLastRunSeconds.load());
  RawWriteWord(fd, EEPROM_RUN_SECONDS_OFFSET, gRunSeconds.load());
}

// Both slot markers invalid, for a run that begins or ends: two positioned
// writes and no sync (the run end comes from the real-time threads; the
// device needs no file-system sync).
void ClearSlotMarkers() {
  if (gEepromPowerDown.load() != 0) return;
  const int fd = gEepromFd.load();
  const EepromLayout layout = Eeprom_Layout(gAxisCount.load());
  RawWriteWord(fd, layout.slotAMarker, 0);
  RawWriteWord(fd, layout.slotBMarker, 0);
}

std::atomic<uint32_t> sRunSerial{0};

}  // namespace

// Program-run thread; see eeprom.h.
uint32_t Eeprom_BeginRun() {
  uint32_t id = sRunSerial.fetch_add(1) + 1;
  if (id == 0) id = sRunSerial.fetch_add(1) + 1;  // 0 means "no run"
  gEepromValidSlot = -1;
  gEepromRunId = id;
  ClearSlotMarkers();
  return id;
}

// Control-loop, streaming and program-run threads; see eeprom.h.
void Eeprom_EndRun() {
  if (gEepromRunId.exchange(0) == 0) return;
  gEepromValidSlot = -1;
  ClearSlotMarkers();
}

int Eeprom_Open() {
  Eeprom_Close();
  // A new power cycle: nothing of the last one's runs carries over.
  gEepromPowerDown = 0;
  gEepromRunId = 0;
  gEepromValidSlot = -1;
  for (auto& r : gEepromSlotRun) r = 0;
  const int fd = ::open(Path_Map(EEPROM_DEVICE_PATH).c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    std::printf("Open AT24C02 fail.\n");
    std::fflush(stdout);
    return -1;
  }
  gEepromFd = fd;
  return fd;
}

void Eeprom_Close() {
  const int fd = gEepromFd.exchange(-1);
  if (fd >= 0) ::close(fd);
}

int Eeprom_Read(void* data, int offset, int length) {
  const int fd = gEepromFd.load();
  if (fd < 0 || data == nullptr || !InImage(offset, length)) return -1;
  ssize_t n;
  do {
    n = ::pread(fd, data, static_cast<size_t>(length), offset);
  } while (n < 0 && errno == EINTR);
  return n >= 0 ? 0 : -1;
}

int Eeprom_Write(const void* data, int offset, int length) {
  if (data == nullptr || gEepromPowerDown.load() != 0 || !RawWrite(gEepromFd.load(), data, offset, length)) return -1;
  return 0;
}

int Eeprom_WriteBytes(const void* data, int offset, int length) {
  const int fd = gEepromFd.load();
  if (data == nullptr || fd < 0 || !InImage(offset, length)) return -1;
  const auto* bytes = static_cast<const uint8_t*>(data);
  int rc = 0;
  for (int i = 0; i < length; ++i) {
    if (gEepromPowerDown.load() != 0 || !RawWrite(fd, bytes + i, offset + i, 1)) rc = -1;
    if (auto probe = gEepromByteProbe.load()) probe(offset + i);
  }
  return rc;
}

void Eeprom_StoreProgramPath(const char* path) {
  char below[PATH_TEXT_SIZE];
  GcProg_StripMountDir(path, below);
  char field[EEPROM_PATH_FIELD_SIZE] = {};
  // A path the field cannot hold whole is stored empty: cut, it would name
  // another file.
  if (std::strlen(below) < EEPROM_PATH_FIELD_SIZE) std::memcpy(field, below, std::strlen(below));
  Eeprom_Write(field, Eeprom_Layout(gAxisCount.load()).programPath, EEPROM_PATH_FIELD_SIZE);
}

void Eeprom_StoreCounter(int param) {
  if (param != PARAM_COUNTER_201 && param != PARAM_PIECES) return;
  const int32_t v = Conv_TruncI32(Param_Get(param));
  Eeprom_Write(&v, param == PARAM_PIECES ? EEPROM_PARAM_202_OFFSET : EEPROM_PARAM_201_OFFSET, sizeof v);
}

// Signal handler (any thread): pwrite, one register read, atomics.
void Eeprom_PowerFailHandler(int) {
  const int savedErrno = errno;
  const uint32_t state = Card_ReadReg(motion_registers::POWER_FAIL);
  const uint32_t firmware = gBoardInfo[1].load();
  if (firmware == FIRMWARE_ALWAYS_SAVES || (state == 0 && firmware > FIRMWARE_NEVER_SAVES)) SaveAtPowerFail();
  errno = savedErrno;
}
