// Cost of the window kit's drawing through the framebuffer driver (heap
// frame): full-screen fills, a memory device the size of the toolpath view
// copied to the display, and lines drawn into that device. "--small" runs a
// few of each, as the test run does.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/kit/GUI.h"
#include "platform/kit/KitPort.h"
#include "platform/kit/KitTest.h"
#include "platform/lcd.h"
#include "tests/fakes/fake_fb_port.h"

namespace {

template <class Fn>
double MeanUs(int n, Fn&& fn) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) fn(i);
  return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() / n;
}

}  // namespace

int main(int argc, char** argv) {
  const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
  const int n = small ? 3 : 100;
  FakeFb_Configure(FakeFbConfig{});
  GUI_SetDisplayDriver(&gLcdDriver);
  if (GUI_Init() != 0) return 1;
  const double fillUs = MeanUs(n, [](int i) {
    GUI_SetColor(i & 1 ? GUI_WHITE : GUI_BLUE);
    GUI_FillRect(0, 0, 1023, 599);
  });
  const GUI_MEMDEV_Handle dev = GUI_MEMDEV_Create(0, 49, 745, 461);
  const double writeUs = MeanUs(n, [dev](int) { GUI_MEMDEV_WriteAt(dev, 0, 49); });
  GUI_MEMDEV_Select(dev);
  const int lines = small ? 1000 : 100000;
  const double lineUs = MeanUs(lines, [](int i) {
    GUI_SetColor(static_cast<GUI_COLOR>(i * 2654435761u) & 0xFFFFFF);
    GUI_DrawLine(i % 745, 49 + (i * 7) % 461, (i * 13) % 745, 49 + (i * 3) % 461);
  });
  GUI_MEMDEV_Select(0);
  std::printf("kit_fill: full-screen fill %.0f us (%.1f Mpixel/s)\n", fillUs, 1024.0 * 600 / fillUs);
  std::printf("kit_fill: 745 x 461 memory device to display %.0f us\n", writeUs);
  std::printf("kit_fill: line into the memory device %.2f us (mean of %d)\n", lineUs, lines);
  GUI_MEMDEV_Delete(dev);
  GUI_KitReset();
  Lcd_CloseFramebuffer();
  return 0;
}
