// Counting semaphores of the Modbus stack: a fixed pool of 20, each a 16-bit
// count behind a mutex and a condition variable, so the receive thread, the
// port tasks and master callers can hand frames over without losing a post.
#pragma once

#include "core/periph/modbus_link.h"

ModbusSem* Modbus_SemCreate(uint16_t count);  // nullptr when the pool is used up
int Modbus_SemFreeCount();
// Any thread; blocks up to ticks x 10 ms (0 = no limit); no allocation.
// *err := 0 when the count was taken, 1 on time-out or without a semaphore.
void Modbus_SemPend(ModbusSem* sem, uint16_t ticks, uint8_t* err);
// Any thread; hold the semaphore's lock only briefly; no allocation.
int Modbus_SemPost(ModbusSem* sem);         // 0, or 1 when the count is 65535
uint16_t Modbus_SemAccept(ModbusSem* sem);  // the count, lowered by one when positive
void Modbus_SemSet(ModbusSem* sem, uint16_t count, uint8_t* err);
uint16_t Modbus_SemCount(ModbusSem* sem);   // the count, unchanged

void Modbus_SemResetPool();    // test-only: every pool entry free again
