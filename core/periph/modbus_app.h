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
extern ModbusRegisterMap gModbusRegisterMap;
extern std::atomic<ModbusSem*> gModbusRegisterSem;       // the image's lock (count 1)
extern std::atomic<ModbusSem*> gModbusRegisterSpareSem;  // created with it, unused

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
// Port task: handles the received request in rec->frame and sends the reply
// (or the exception). 0, an exception code (answered), or 224 (another
// address or no function byte: no reply). May block up to 20 s on the image
// lock; no allocation.
int Modbus_SlaveDispatch(ModbusPort* rec);
void Modbus_SlaveException(ModbusPort* rec, int code);
int Modbus_SlaveReadCoils(ModbusPort* rec);        // 1
int Modbus_SlaveReadInputs(ModbusPort* rec);       // 2
int Modbus_SlaveReadHolding(ModbusPort* rec);      // 3
int Modbus_SlaveReadInputRegs(ModbusPort* rec);    // 4
int Modbus_SlaveWriteCoil(ModbusPort* rec);        // 5
int Modbus_SlaveWriteRegister(ModbusPort* rec);    // 6
int Modbus_SlaveWriteCoils(ModbusPort* rec);       // 15
int Modbus_SlaveWriteRegisters(ModbusPort* rec);   // 16
int Modbus_SlaveReadWriteRegs(ModbusPort* rec);    // 23
int Modbus_SlaveEcho(ModbusPort* rec);             // 36, 37

// Port task; may block up to 20 s on the image lock; no allocation.
int Modbus_SlaveReadAccess(const ModbusAccess& req);   // 0, 3 or 4
int Modbus_SlaveWriteAccess(const ModbusAccess& req);  // 0, 3 or 4
// Reads or writes byteCount / 2 registers from start. Addressed parameters
// are refreshed from the table first; a write is refused whole with 3 unless
// every addressed parameter gets a finite value within its min..max (a key
// at 6908 skips the limits) at a level no higher than MODBUS_WRITE_LEVEL.
// 0, 3, or 4 when the image lock is not had within 20 s.
int Modbus_RegisterAccess(uint8_t direction, uint16_t start, uint8_t* data, uint16_t byteCount);
// Coils and discrete inputs have no image: reads give zeros, writes are
// answered and dropped. 0. Port task; never blocks; no allocation.
int Modbus_BitAccess(uint8_t direction, uint16_t start, uint16_t count, uint8_t* data);

// ---- master --------------------------------------------------------------------------
// options: low byte the kind (MODBUS_KIND_*), second byte the area
// (MODBUS_AREA_*), third byte the framing (MODBUS_RTU, MODBUS_ASCII).
inline constexpr uint32_t Modbus_Options(uint8_t kind, uint8_t area, uint8_t framing) {
  return static_cast<uint32_t>(kind) | static_cast<uint32_t>(area) << 8 | static_cast<uint32_t>(framing) << 16;
}
inline constexpr uint16_t MODBUS_BIT_PIECE = 1920;     // bits per request
inline constexpr uint16_t MODBUS_REGISTER_PIECE = 120;  // registers per request

// Caller's thread; blocks on the port's request semaphore and up to the
// time-out per attempt; no allocation. count: bits for bits, bytes for
// registers (at most count bytes are copied). 0, 1 (function, kind or
// area), 2, 3 (reply fields), 224 (reply from another address), 225 (port
// not a started master), 255 (no reply after the retries).
int Modbus_MasterRead(int port, uint8_t slave, uint16_t start, uint8_t* buffer, uint16_t count, uint32_t options);
int Modbus_MasterWrite(int port, uint8_t slave, uint16_t start, const uint8_t* buffer, uint16_t count,
                       uint32_t options);
// One request of the record's function, start and count to rec->address;
// the reply's data go into buffer (at most room bytes, registers as
// little-endian pairs).
int Modbus_MasterReadTransaction(uint8_t framing, ModbusPort* rec, uint8_t* buffer, size_t room, size_t* received);
// data: dataBytes bytes (registers little-endian; missing bytes send 0).
int Modbus_MasterWriteTransaction(uint8_t framing, ModbusPort* rec, const uint8_t* data, size_t dataBytes);

// System variables #1500..#2499 as bytes to and from a slave. count: how many
// variables (bits: how many bits, one variable per byte read). 0, 2 for a
// count below 1 or variables outside #1500..#2499, else Modbus_MasterRead's
// or Modbus_MasterWrite's result.
int Modbus_ReadVarsFromSlave(int port, int variable, int count, uint8_t slave, uint16_t start, uint32_t options);
int Modbus_WriteVarsToSlave(int port, int variable, int count, uint8_t slave, uint16_t start, uint32_t options);
// count variables from #source as bytes, low byte first, read as mode 0 a
// float, 1 int16, 2 uint16, 3 int32, 4 uint32, into #target. 0, or 2 for
// another mode, a count that is not the mode's size or variables outside
// #1500..#2499 (the target is then unchanged).
int Modbus_FloatConvert(int target, int source, int count, int mode);
// Reads holding register 100 of slave 1 on port 1 and prints the first byte.
void Modbus_MasterTest();
