// Modbus slave: request dispatch, the function handlers with their limits and
// exception codes, and the register image that mirrors parameters 0..499 and
// the measured feed, with the checks that guard remote parameter writes.
#pragma once

#include "core/periph/modbus_app.h"

extern ModbusRegisterMap gModbusRegisterMap;
extern std::atomic<ModbusSem*> gModbusRegisterSem;       // the image's lock (count 1)
extern std::atomic<ModbusSem*> gModbusRegisterSpareSem;  // created with it, unused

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
