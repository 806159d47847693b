// Modbus slave and master on top of the link layer. The slave answers from a
// register image that mirrors parameters 0..499 and the measured feed as
// floats and lets a remote device press operator keys; the master reads and
// writes another device's coils and registers, also from and into system
// variables. Modbus_Init is the single entry; nothing starts it by itself.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/periph/modbus_link.h"

// Build setting: the highest parameter access level that a remote device may
// write (and under which it may post keys). 0 keeps level-0 parameters
// writable; the operator's login level plays no part.
inline constexpr int32_t MODBUS_WRITE_LEVEL = 0;

// ---- register image -----------------------------------------------------------------
inline constexpr int MODBUS_PARAM_REG_FIRST = 6500;    // parameter p in 6500 + 2p, 6501 + 2p
inline constexpr int MODBUS_PARAM_REG_LAST = 7499;
inline constexpr int MODBUS_STATUS_REG_FIRST = 10000;  // entry 1000 + k in 10000 + 2k, 10001 + 2k
inline constexpr int MODBUS_STATUS_REG_LAST = 10999;
inline constexpr int MODBUS_KEY_REG = 6908;            // parameter 204: a write posts a key
inline constexpr int MODBUS_KEY_PARAM = 204;
inline constexpr int MODBUS_IMAGE_ENTRIES = 1500;
inline constexpr int MODBUS_STATUS_ENTRY = 1000;       // trunc(gMeasuredFeed); 1001 reads 0

// The slave's image: single floats, the low 16 bits in the even register.
// Guarded by gModbusRegisterSem.
struct ModbusRegisterMap {
  std::array<float, MODBUS_IMAGE_ENTRIES> entry;
};
static_assert(sizeof(ModbusRegisterMap) == MODBUS_IMAGE_ENTRIES * 4);

// ---- access requests from the handlers to the image ---------------------------------
inline constexpr uint8_t MODBUS_AREA_OUTPUT = 0;
inline constexpr uint8_t MODBUS_AREA_INPUT = 1;
inline constexpr uint8_t MODBUS_KIND_REGISTERS = 0;
inline constexpr uint8_t MODBUS_KIND_BITS = 1;
inline constexpr uint8_t MODBUS_DIR_READ = 0;
inline constexpr uint8_t MODBUS_DIR_WRITE = 1;
inline constexpr uint8_t MODBUS_DIR_LOCKED = 0x80;  // the caller holds gModbusRegisterSem

struct ModbusAccess {
  uint8_t unit;        // port 0..3
  uint8_t area;        // MODBUS_AREA_*
  uint8_t kind;        // MODBUS_KIND_*
  uint16_t start;
  uint16_t count;
  uint16_t byteCount;
  uint8_t* data;       // registers in little-endian byte order, bits packed low first
};

// Exception codes.
inline constexpr int MODBUS_EXC_FUNCTION = 1;
inline constexpr int MODBUS_EXC_ADDRESS = 2;
inline constexpr int MODBUS_EXC_VALUE = 3;
inline constexpr int MODBUS_EXC_DEVICE = 4;

// ---- start ---------------------------------------------------------------------------
// Starts the stack on a port: MODBUS_STARTED (0xFF), or 1..4 for a bad
// speed, data bits, parity or stop-bit code, 5 for a port that is not
// enabled, already running, without an open device, or when the semaphore
// pool cannot serve it (then nothing is started). taskPriority: SCHED_FIFO
// priority of the port's task; its receive thread runs at SCHED_FIFO 92.
int Modbus_Init(int port, uint32_t speed, int dataBits, int parity, int stopCode, int taskPriority);
int Modbus_StartPort(int port, uint32_t speed, int dataBits, int parity, int stopCode, int taskPriority);
// Creates the two register semaphores (once; later calls do nothing). 0, or
// 5 when the pool cannot serve them.
int Modbus_CreateRegisterSems();

// Test-only: stops every thread of the stack (stop word, wake, wait for them
// to leave) and resets the records, the semaphore pool and the image. The
// controller never calls it. 1 when every thread left within 5 s.
int Modbus_TestShutdown();

// ---- slave ---------------------------------------------------------------------------

// ---- master --------------------------------------------------------------------------
// options: low byte the kind (MODBUS_KIND_*), second byte the area
// (MODBUS_AREA_*), third byte the framing (MODBUS_RTU, MODBUS_ASCII).
inline constexpr uint32_t Modbus_Options(uint8_t kind, uint8_t area, uint8_t framing) {
  return static_cast<uint32_t>(kind) | static_cast<uint32_t>(area) << 8 | static_cast<uint32_t>(framing) << 16;
}
inline constexpr uint16_t MODBUS_BIT_PIECE = 1920;     // bits per request
inline constexpr uint16_t MODBUS_REGISTER_PIECE = 120;  // registers per request

