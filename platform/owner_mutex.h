// A mutex that knows which thread holds it, for the process-wide motion and
// jog locks. The simulated motion card logs whether each request came from a
// thread holding the motion lock, and a thread that takes the same lock twice
// or takes the locks against their agreed order is caught at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

// One bit per named lock. The bit order is the lock order: a thread may take
// a lock only while it holds no lock of the same or a higher bit
// (gJogMutex before gMotionMutex).
inline constexpr uint32_t OWNER_MUTEX_JOG = 1u << 0;
inline constexpr uint32_t OWNER_MUTEX_MOTION = 1u << 1;

// Locks of the calling thread, one bit each (read in signal handlers too).
inline thread_local uint32_t tOwnerMutexHeld = 0;
inline std::atomic<long> gOwnerMutexOrderFaults{0};

inline uint32_t OwnerMutex_HeldMask() { return tOwnerMutexHeld; }
inline long OwnerMutex_OrderFaults() { return gOwnerMutexOrderFaults.load(); }

class OwnerMutex {
 public:
  OwnerMutex(uint32_t bit, const char* name) : bit_(bit), name_(name) {}
  OwnerMutex(const OwnerMutex&) = delete;
  OwnerMutex& operator=(const OwnerMutex&) = delete;

  void lock() {
    CheckBeforeLock();
    m_.lock();
    tOwnerMutexHeld |= bit_;
  }
  bool try_lock() {
    CheckBeforeLock();
    if (!m_.try_lock()) return false;
    tOwnerMutexHeld |= bit_;
    return true;
  }
  void unlock() {
    tOwnerMutexHeld &= ~bit_;
    m_.unlock();
  }
  bool HeldByMe() const { return (tOwnerMutexHeld & bit_) != 0; }
  const char* Name() const { return name_; }

 private:
  void CheckBeforeLock() const {
    // The lock is not recursive: taking it again would hang the thread for
    // good, so stop loudly instead.
    if (HeldByMe()) {
      std::fprintf(stderr, "%s taken twice by one thread\n", name_);
      std::abort();
    }
    if ((tOwnerMutexHeld & ~(bit_ - 1u)) != 0) {
      gOwnerMutexOrderFaults.fetch_add(1);
      std::printf("%s taken against the lock order\n", name_);
    }
  }

  std::mutex m_;
  uint32_t bit_;
  const char* name_;
};
