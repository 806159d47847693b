// The motion card device (see motion_device.h): open, register and record
// requests, board information and the driver's own requests.
#include "core/motion/motion_device.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "core/machine/eeprom.h"
#include "core/machine/machine_state.h"
#include "core/machine/param_table.h"

// Gives the rest of the program one function per motion card request; each passes the shared
// descriptor gMotionFd to the platform port layer. Card_Open must come first, and
// Card_ReadBoardInfo then turns the board words into the axis count that the parameter push and
// segment generation loop over. Register requests carry a register and value record, while the
// driver's own requests take a word, a plain value or nothing. The last switch state, encoder
// count and spindle value are kept in atomics, so they can be read without asking the driver.
std::atomic<int> gMotionFd{0};
std::array<std::atomic<uint32_t>, 4> gBoardInfo{};
std::atomic<int> gDriverEncoderCount{DRIVER_ENCODER_START};
std::atomic<int> gDriverSwitchState{0};
std::atomic<uint32_t> gSpindleAnalogValue{0};
OwnerMutex gMotionMutex{OWNER_MUTEX_MOTION, "gMotionMutex"};

namespace {

void InstallPowerFailHandler() {
  struct sigaction sa {};
  sa.sa_handler = Eeprom_PowerFailHandler;
  sigemptyset(&sa.sa_mask);
  // The signal may land in any blocking call of any thread; SA_RESTART keeps
  // those calls from failing with EINTR.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGIO, &sa, nullptr);
}

}  // namespace

int Card_Open() {
  // The handler goes in before O_ASYNC is set, because the default action of SIGIO ends the
  // process.
  InstallPowerFailHandler();
  if (gMotionFd.load() >= 1) return 0;
  const int fd = MotionPort_Open(MOTION_DEVICE_PATH, O_RDWR | O_NONBLOCK);
  if (fd < 0) {
    // errno is copied at once, since the calls that follow may change it.
    const int err = errno;
    gMotionFd = -1;
    std::printf("open %s failed: %s\n", MOTION_DEVICE_PATH.data(), std::strerror(err));
    return -1;
  }
  // The driver signals a power failure with SIGIO to the descriptor's owner.
  ::fcntl(fd, F_SETOWN, ::getpid());
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_ASYNC);
  // Published only after the signal setup, so a thread that sees the descriptor sees a configured
  // device.
  gMotionFd = fd;
  return 0;
}

std::string Card_CountersFault() { return MotionPort_CountersFault(); }
std::string Card_CountersName() { return MotionPort_CountersName(); }

void Card_WriteReg(uint32_t reg, uint32_t value) {
  CardRegRecord r{reg, value};
  MotionPort_Ioctl(gMotionFd.load(), MOTION_REQ_WRITE_REG, &r);
}

uint32_t Card_ReadReg(uint32_t reg) {
  CardRegRecord r{reg, 0};
  MotionPort_Ioctl(gMotionFd.load(), MOTION_REQ_READ_REG, &r);
  return r.value;
}

void Card_WriteSegments(const CardSegment* records, int n) {
  // The record layout is the segment module's; here it is MOTION_RECORD_SIZE
  // opaque bytes each.
  const auto* bytes = reinterpret_cast<const unsigned char*>(records);
  // Loaded once, so that all records of one call go to the same descriptor.
  const int fd = gMotionFd.load();
  for (int i = 0; i < n; ++i) {
    MotionPort_Ioctl(fd, MOTION_REQ_PUSH_RECORD,
                     const_cast<unsigned char*>(bytes + static_cast<size_t>(i) * MOTION_RECORD_SIZE));
  }
}

uint32_t Card_FifoLevel() { return Card_ReadReg(motion_registers::FIFO_LEVEL); }

int Card_AxisCountOfBoard(uint32_t modelCode) {
  for (const BoardVariantAxes& v : kBoardVariants) {
    if (v.code == modelCode) return v.axes;
  }
  return BOARD_DEFAULT_AXES;
}

void Card_ReadBoardInfo() {
  uint32_t panel = 0;
  {
    // One hold covers all five reads, so no select-then-access sequence of another thread falls
    // between them.
    std::lock_guard lock(gMotionMutex);
    for (uint32_t i = 0; i < gBoardInfo.size(); ++i) gBoardInfo[i] = Card_ReadReg(motion_registers::BOARD_INFO + i);
    panel = Card_ReadReg(motion_registers::PANEL_TYPE);
  }
  gPanelType = static_cast<int>(panel);
  const int axes = Card_AxisCountOfBoard(gBoardInfo[3].load());
  gAxisCount = axes;
  SysVar_Set(SYSVAR_AXIS_COUNT, axes);
}

void Io_SetDriverSwitch(int on) {
  // The exchange compares and records in one step, so two threads bringing the same new state send
  // one request between them.
  const int last = gDriverSwitchState.exchange(on);
  if (on == last) return;
  unsigned long request = MOTION_REQ_SWITCH_OFF;
  // The mode is read only when the state changes; editing the parameter sends nothing until the
  // next change.
  if (Param_Int(PARAM_DRIVER_SWITCH_MODE) == 1 && on != 0) request = MOTION_REQ_SWITCH_ON;
  MotionPort_Ioctl(gMotionFd.load(), request, nullptr);
}

int Io_ReadEncoderCount() {
  uint32_t word = 0;
  MotionPort_Ioctl(gMotionFd.load(), MOTION_REQ_ENCODER_DELTA, &word);
  // The low 16 bits are the signed delta: 0xFFFE is -2, 0x12340003 is +3.
  const int delta = static_cast<int16_t>(static_cast<uint16_t>(word & 0xFFFFu));
  // Atomic integer arithmetic wraps instead of overflowing.
  const int before = gDriverEncoderCount.fetch_add(delta);
  // fetch_add returns the count before the addition, so the delta is added again here, unsigned so
  // that it wraps too: 0x08000000 with delta -2 gives 0x07FFFFFE.
  return static_cast<int>(static_cast<uint32_t>(before) + static_cast<uint32_t>(delta));
}

void Io_DropEncoderDelta() {
  uint32_t word = 0;
  MotionPort_Ioctl(gMotionFd.load(), MOTION_REQ_ENCODER_DELTA, &word);
}

namespace {
std::atomic<void (*)()> gEncoderWrittenHook{nullptr};
}  // namespace

void Io_SetEncoderWrittenHook(void (*written)()) { gEncoderWrittenHook.store(written); }

void Io_SetEncoderCount(int count) {
  // The count is stored before the hook runs, because the hook publishes it.
  gDriverEncoderCount = count;
  // The pointer is loaded once, so clearing the hook between the test and the call cannot lead to
  // a null call.
  if (void (*const written)() = gEncoderWrittenHook.load(); written != nullptr) written();
}

void Io_SetLed(int index, int on) {
  CardRegRecord r{static_cast<uint32_t>(index), static_cast<uint32_t>(on)};
  MotionPort_Ioctl(gMotionFd.load(), MOTION_REQ_LED, &r);
}

void Io_SetSpindleAnalog(uint32_t value) {
  gSpindleAnalogValue = value;
  MotionPort_IoctlValue(gMotionFd.load(), MOTION_REQ_SPINDLE_ANALOG, value);
}

uint32_t Io_GetSpindleAnalog() { return gSpindleAnalogValue.load(); }

uint32_t Card_ReadDriverKey() {
  // Depends on gPanelType, which Card_ReadBoardInfo fills from the card.
  if (gPanelType.load() != PANEL_TYPE_DRIVER_KEYS) return 0;
  uint32_t word = 0;
  MotionPort_Ioctl(gMotionFd.load(), MOTION_REQ_DRIVER_KEY, &word);
  return word;
}
