// Recording fake of the EEPROM device module: transfers land in an in-memory
// image (and a log); the power-fail handler only counts.
#include <cstring>
#include <mutex>

#include "core/machine/eeprom.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_eeprom.h"

// Simulates the EEPROM as an array in memory, with a log of what reached it. Both write calls
// check the range and then go through Transfer, which applies the cut-off, changes the image and
// logs the bytes under one mutex. Eeprom_Write makes one transfer per call and Eeprom_WriteBytes
// one per byte, so a cut-off can fall in the middle of the latter. Starting or ending a run clears
// the slot markers through Eeprom_Write, under the same cut-off and probe.
std::array<uint8_t, 1024> gFakeEeprom{};
int gFakeEepromWrites = 0;
std::vector<FakeEepromWrite> gFakeEepromLog;
int gFakeEepromCutAfter = -1;
std::atomic<void (*)(int)> gFakeEepromWriteProbe{nullptr};

std::atomic<int> gEepromFd{-1};
std::atomic<uint32_t> gOperatingSeconds{0};
std::atomic<uint32_t> gPowerFailCount{0};
std::atomic<int> gEepromValidSlot{-1};
std::atomic<uint32_t> gEepromRunId{0};
std::array<std::atomic<uint32_t>, 2> gEepromSlotRun{};
std::atomic<int> gEepromPowerDown{0};
std::atomic<void (*)(int)> gEepromByteProbe{nullptr};

namespace {

std::mutex gFakeMutex;  // writers may be on several threads (alarm reports)

bool InImage(int offset, int length) {
  // The signs are tested before the casts, which would turn a negative value into a huge one. A
  // range may end exactly at the image's end: 1020 + 4 fits, 1021 + 4 does not.
  return offset >= 0 && length >= 0 && static_cast<size_t>(offset) + static_cast<size_t>(length) <= gFakeEeprom.size();
}

// One transfer under the fake's lock; dropped once the cut-off has passed.
void Transfer(const uint8_t* data, int offset, int length) {
  std::lock_guard lock(gFakeMutex);
  // The log length serves as the transfer count: with a cut-off of 2 the third transfer changes
  // nothing, yet the writer still returns 0.
  if (gFakeEepromCutAfter >= 0 && static_cast<int>(gFakeEepromLog.size()) >= gFakeEepromCutAfter) return;
  std::memcpy(gFakeEeprom.data() + offset, data, static_cast<size_t>(length));
  gFakeEepromLog.push_back(FakeEepromWrite{offset, std::vector<uint8_t>(data, data + length)});
  ++gFakeEepromWrites;
}

}  // namespace

void FakeEeprom_Reset(uint8_t fill) {
  std::lock_guard lock(gFakeMutex);
  gFakeEeprom.fill(fill);
  gFakeEepromWrites = 0;
  gFakeEepromLog.clear();
  gFakeEepromCutAfter = -1;
  gFakeEepromWriteProbe = nullptr;
  gOperatingSeconds = 0;
  gPowerFailCount = 0;
  gEepromValidSlot = -1;
  gEepromRunId = 0;
  for (auto& r : gEepromSlotRun) r = 0;
  gEepromPowerDown = 0;
}

int Eeprom_Open() {
  gEepromFd = 3;
  return 3;
}

void Eeprom_Close() { gEepromFd = -1; }

int Eeprom_Read(void* data, int offset, int length) {
  if (data == nullptr || !InImage(offset, length)) return -1;
  std::lock_guard lock(gFakeMutex);
  std::memcpy(data, gFakeEeprom.data() + offset, static_cast<size_t>(length));
  return 0;
}

int Eeprom_Write(const void* data, int offset, int length) {
  if (data == nullptr || !InImage(offset, length)) return -1;
  // Runs outside the lock, so the probe can call Eeprom_Read without deadlock.
  if (auto probe = gFakeEepromWriteProbe.load()) probe(offset);
  Transfer(static_cast<const uint8_t*>(data), offset, length);
  return 0;
}

int Eeprom_WriteBytes(const void* data, int offset, int length) {
  if (data == nullptr || !InImage(offset, length)) return -1;
  for (int i = 0; i < length; ++i) {
    Transfer(static_cast<const uint8_t*>(data) + i, offset + i, 1);
    // Comes after the byte, unlike the probe in Eeprom_Write, and also for bytes the cut-off
    // dropped.
    if (auto probe = gEepromByteProbe.load()) probe(offset + i);
  }
  return 0;
}

std::atomic<int> gFakePowerFailCalls{0};
std::atomic<void (*)(int)> gFakePowerFailHook{nullptr};

void Eeprom_PowerFailHandler(int sig) {
  if (void (*hook)(int) = gFakePowerFailHook.load()) hook(sig);
  // Counted after the hook, so a raised count means the hook has returned.
  ++gFakePowerFailCalls;
}

// Logged; the path is kept as given.
std::string gFakeEepromStoredPath;

void Eeprom_StoreProgramPath(const char* path) {
  gFakeEepromStoredPath = path != nullptr ? path : "";
  FakeCalls_Record("Eeprom_StoreProgramPath");
}

// Logged with the parameter's number.
void Eeprom_StoreCounter(int param) { FakeCalls_Record("Eeprom_StoreCounter", {static_cast<double>(param)}); }

// The run bookkeeping as the module keeps it: ids, and both markers cleared
// through the image.
uint32_t Eeprom_BeginRun() {
  static std::atomic<uint32_t> serial{0};
  // The first id is 1, as 0 stands for no run in Eeprom_EndRun. FakeEeprom_Reset does not restart
  // the series.
  const uint32_t id = ++serial;
  gEepromValidSlot = -1;
  gEepromRunId = id;
  const uint32_t zero = 0;
  const EepromLayout layout = Eeprom_Layout(gAxisCount.load());
  Eeprom_Write(&zero, layout.slotAMarker, 4);
  Eeprom_Write(&zero, layout.slotBMarker, 4);
  return id;
}

void Eeprom_EndRun() {
  // The exchange tests and clears in one step, so a second end, even a concurrent one, writes
  // nothing.
  if (gEepromRunId.exchange(0) == 0) return;
  gEepromValidSlot = -1;
  const uint32_t zero = 0;
  const EepromLayout layout = Eeprom_Layout(gAxisCount.load());
  Eeprom_Write(&zero, layout.slotAMarker, 4);
  Eeprom_Write(&zero, layout.slotBMarker, 4);
}
