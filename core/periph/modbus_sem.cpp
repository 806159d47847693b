// Counting semaphores of the Modbus stack: a fixed pool of 20, each a 16-bit
// count behind a mutex and a condition variable, so the receive thread, the
// port tasks and master callers can hand frames over without losing a post.
#include "core/periph/modbus_sem.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "core/periph/modbus_link.h"

struct ModbusSem {
  std::mutex lock;
  std::condition_variable changed;
  uint16_t count = 0;
};

namespace {

std::array<ModbusSem, MODBUS_SEM_POOL_SIZE> gSemPool;
std::mutex gPoolLock;
int gSemUsed = 0;  // under gPoolLock

}  // namespace

ModbusSem* Modbus_SemCreate(uint16_t count) {
  std::lock_guard pool(gPoolLock);
  if (gSemUsed >= MODBUS_SEM_POOL_SIZE) return nullptr;
  ModbusSem* s = &gSemPool[static_cast<size_t>(gSemUsed++)];
  std::lock_guard g(s->lock);
  s->count = count;
  return s;
}

int Modbus_SemFreeCount() {
  std::lock_guard pool(gPoolLock);
  return MODBUS_SEM_POOL_SIZE - gSemUsed;
}

void Modbus_SemResetPool() {
  std::lock_guard pool(gPoolLock);
  for (ModbusSem& s : gSemPool) {
    std::lock_guard g(s.lock);
    s.count = 0;
  }
  gSemUsed = 0;
}

// Any thread; blocks up to ticks x 10 ms (0: until posted); no allocation.
// The condition variable waits on the steady clock, which is the same
// CLOCK_MONOTONIC that Clock_MonoUs reads, so setting the time of day cannot
// stretch or cut a time-out.
void Modbus_SemPend(ModbusSem* sem, uint16_t ticks, uint8_t* err) {
  uint8_t dummy = 0;
  uint8_t& e = err ? *err : dummy;
  if (!sem) {
    e = 1;
    return;
  }
  std::unique_lock g(sem->lock);
  if (ticks == 0) {
    sem->changed.wait(g, [sem] { return sem->count > 0; });
  } else {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ticks * MODBUS_TICK_MS);
    if (!sem->changed.wait_until(g, deadline, [sem] { return sem->count > 0; })) {
      e = 1;
      return;
    }
  }
  --sem->count;
  e = 0;
}

int Modbus_SemPost(ModbusSem* sem) {
  if (!sem) return 1;
  std::lock_guard g(sem->lock);
  if (sem->count == UINT16_MAX) return 1;
  ++sem->count;
  sem->changed.notify_one();
  return 0;
}

uint16_t Modbus_SemAccept(ModbusSem* sem) {
  if (!sem) return 0;
  std::lock_guard g(sem->lock);
  uint16_t c = sem->count;
  if (c > 0) --sem->count;
  return c;
}

void Modbus_SemSet(ModbusSem* sem, uint16_t count, uint8_t* err) {
  uint8_t dummy = 0;
  uint8_t& e = err ? *err : dummy;
  if (!sem) {
    e = 1;
    return;
  }
  std::lock_guard g(sem->lock);
  sem->count = count;
  if (count > 0) sem->changed.notify_all();
  e = 0;
}

uint16_t Modbus_SemCount(ModbusSem* sem) {
  if (!sem) return 0;
  std::lock_guard g(sem->lock);
  return sem->count;
}
