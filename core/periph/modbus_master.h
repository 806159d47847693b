// Modbus master: reads and writes another device's coils and registers in
// pieces that fit one frame, with time-outs and resends, and moves system
// variables to and from a slave as bytes.
#pragma once

#include "core/periph/modbus_app.h"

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
