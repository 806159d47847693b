// Window kit OS port (see kitport.h): sleeps and time through the clock
// module, the lock through gKitMutex, edit cursors to the encoder count.
#include "ui/kitport.h"

#include <pthread.h>

#include <cstdio>

#include "platform/clock.h"
#include "core/motion/motion_device.h"
#include "platform/kit/GUI.h"
#include "platform/kit/KitPatch.h"
#include "platform/kit/KitPort.h"
#include "ui/input.h"

std::mutex gKitMutex;

namespace {

constexpr int64_t kDelayUnitUs = 100;
constexpr int64_t kIdleUs = 2000;

const GUI_OS_PORT kKitPort = {
    GUI_X_GetTime, GUI_X_Delay, GUI_X_ExecIdle, GUI_X_Lock, GUI_X_Unlock, GUI_X_GetTaskId, GUI_X_Init, GUI_X_InitOS,
};

}  // namespace

void KitPort_Register() {
  GUI_SetOsPort(&kKitPort);
  // Every cursor move of an edit widget becomes the encoder count, so the
  // handwheel continues from where the cursor stands.
  KIT_SetEncoderHook(Io_SetEncoderCount);
}

uint32_t GUI_X_GetTime() {
  // Unsigned arithmetic: the 1/1024-second count wraps instead of overflowing.
  const auto us = static_cast<uint64_t>(Clock_WallTimeUs());
  return static_cast<uint32_t>((us / 1'000'000) * 1024 + (us % 1'000'000) / 1024);
}

void GUI_X_Delay(int n) {
  GUI_Exec();
  if (n > 0) Clock_SleepUs(int64_t{n} * kDelayUnitUs);
}

void GUI_X_ExecIdle() { Clock_SleepUs(kIdleUs); }

void GUI_X_Lock() { gKitMutex.lock(); }

void GUI_X_Unlock() { gKitMutex.unlock(); }

uintptr_t GUI_X_GetTaskId() { return static_cast<uintptr_t>(pthread_self()); }

void GUI_X_Init() {}

void GUI_X_InitOS() {
  std::printf("GUI_X_InitOS\n");
  std::fflush(stdout);
  Input_StartMouseThread();
  Input_StartKeyThread();
}
