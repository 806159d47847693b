// Test fixture for the window kit: a fresh sandbox, the heap framebuffer of
// tests/fakes/fake_fb_port (link it), the display driver, a test OS port and
// GUI_Init on the test thread. The port's GUI_X_InitOS starts nothing, its
// idle wait runs a settable hook (so a test can answer a modal box), and it
// counts the lock calls of each thread.
#pragma once

#include <functional>

#include "platform/kit/GUI.h"
#include "platform/kit/KitTest.h"
#include "tests/fakes/fake_fb_port.h"
#include "tests/support/sandbox.h"

class KitSession : public SandboxTest {
 public:
  // Index at (x, y) straight from the frame buffer (0 outside it).
  static LCD_PIXELINDEX FrameIndex(int x, int y);

 protected:
  void SetUp() override;
  void TearDown() override;

  // Framebuffer geometry and failures for the next StartKit (SetUp uses the
  // defaults: 1024 x 600, 16 bits).
  void StartKit(const FakeFbConfig& config);

  static void SetIdleHook(std::function<void()> hook);
  // Port lock calls made by the calling thread since SetUp.
  static int LockCallsOfThisThread();

  int initResult_ = 0;
};
