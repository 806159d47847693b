// The motion card's device seam: open, request and close of "/dev/motion".
// The board build hands them to the kernel driver (platform/target/); the host
// build and the tests link the simulated card (platform/sim_card) instead. The
// choice is made at link time; the machine core never knows which it got.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr std::string_view MOTION_DEVICE_PATH = "/dev/motion";

// Driver requests. The third ioctl argument is a pointer to the listed record,
// except MOTION_REQ_SPINDLE_ANALOG, which takes the value itself.
inline constexpr unsigned long MOTION_REQ_WRITE_REG = 0x4620;       // CardRegRecord*
inline constexpr unsigned long MOTION_REQ_READ_REG = 0x4621;        // CardRegRecord*, value filled
inline constexpr unsigned long MOTION_REQ_PUSH_RECORD = 0x4622;     // one 44-byte record
inline constexpr unsigned long MOTION_REQ_SWITCH_ON = 0x4623;       // no argument
inline constexpr unsigned long MOTION_REQ_SWITCH_OFF = 0x4624;      // no argument
inline constexpr unsigned long MOTION_REQ_ENCODER_DELTA = 0x4625;   // uint32* out
inline constexpr unsigned long MOTION_REQ_LED = 0x4626;             // CardRegRecord* {index 1..32, on}
inline constexpr unsigned long MOTION_REQ_SPINDLE_ANALOG = 0x4627;  // value 0..3000
inline constexpr unsigned long MOTION_REQ_DRIVER_KEY = 0x4628;      // uint32* out

// Size of one record of the card's record FIFO (the card segment record).
inline constexpr size_t MOTION_RECORD_SIZE = 44;

// Argument of the register requests, and of the LED request as {index, on}.
// The driver keeps the low 16 bits of a written value.
struct CardRegRecord {
  uint32_t reg;
  uint32_t value;
};
static_assert(sizeof(CardRegRecord) == 8);

// Board model codes the card reports in register 243, with the number of
// axes each variant drives. The numbers are the card interface's; the
// simulated card is configured from the same table. Any other code: 3 axes.
inline constexpr uint16_t BoardVariantA = 0x3A01;
inline constexpr uint16_t BoardVariantB = 0x4A02;
inline constexpr uint16_t BoardVariantC = 0x5A03;
inline constexpr uint16_t BoardVariantD = 0x4A04;
inline constexpr uint16_t BoardVariantE = 0x4A05;
inline constexpr int BOARD_DEFAULT_AXES = 3;

struct BoardVariantAxes {
  uint16_t code;
  int axes;
};
inline constexpr std::array<BoardVariantAxes, 5> kBoardVariants{{
    {BoardVariantA, 3},
    {BoardVariantB, 4},
    {BoardVariantC, 5},
    {BoardVariantD, 4},
    {BoardVariantE, 4},
}};

// The four calls behave like open(2), ioctl(2) and close(2): -1 with errno
// set on failure. The path is a target path; it is mapped through Path_Map.
// Safe to call from a signal handler once the device is open.
int MotionPort_Open(std::string_view targetPath, int flags);
int MotionPort_Ioctl(int fd, unsigned long request, void* arg);
int MotionPort_IoctlValue(int fd, unsigned long request, unsigned long value);
int MotionPort_Close(int fd);

// Why the position counters the card shows at this start cannot be trusted,
// "" when nothing is known against them. The board's card keeps them in its
// own hardware and says nothing here; the simulated card names its
// kept-counter file and what is wrong with it. Start-up, main thread.
std::string MotionPort_CountersFault();
// The name the operator knows the card's counters by in such a line
// ("sim/card.kept" on the host), "" for the card's own (the board).
std::string MotionPort_CountersName();
