// Cost of the window manager's composed repaint (heap frame): the whole
// widget gallery repainted, and one button of it repainted. "--small" runs a
// few of each, as the test run does.
#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/kit/GUI.h"
#include "platform/kit/KitTest.h"  // GUI_KitReset
#include "platform/kit/WM.h"
#include "platform/lcd.h"
#include "tests/fakes/fake_fb_port.h"
#include "tools/kitdemo/gallery.h"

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
  const WM_HWIN root = KitDemo_BuildGallery(&GUI_Font24_ASCII);
  GUI_Exec();
  const double fullUs = MeanUs(n, [root](int) {
    WM_InvalidateWindow(root);
    GUI_Exec();
  });
  const WM_HWIN button = KitDemo_GalleryHandles().buttons[0];
  const double oneUs = MeanUs(n * 10, [button](int) {
    WM_InvalidateWindow(button);
    GUI_Exec();
  });
  std::printf("kit_repaint: full-screen repaint of the gallery %.0f us\n", fullUs);
  std::printf("kit_repaint: one button (%d x %d) %.0f us\n", WM_GetWindowSizeX(button), WM_GetWindowSizeY(button),
              oneUs);
  GUI_KitReset();
  Lcd_CloseFramebuffer();
  return 0;
}
