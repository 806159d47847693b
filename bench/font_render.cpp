// Cost of drawing and measuring text with the window kit through the
// framebuffer driver (heap frame): a 40-character line of FontGb24 in normal
// and transparent mode, a line of double-byte characters, and the width. "--small" runs a few, as the test run does.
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

constexpr const char* kLine = "X 1234.567 Y -0034.500 Z 0012.000 F1500";
// Twenty GB2312 characters (the first codes of the range).
constexpr const char* kWide =
    "\xB0\xA1\xB0\xA2\xB0\xA3\xB0\xA4\xB0\xA5\xB0\xA6\xB0\xA7\xB0\xA8\xB0\xA9\xB0\xAA"
    "\xB0\xAB\xB0\xAC\xB0\xAD\xB0\xAE\xB0\xAF\xB0\xB0\xB0\xB1\xB0\xB2\xB0\xB3\xB0\xB4";

}  // namespace

int main(int argc, char** argv) {
  const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
  const int n = small ? 20 : 20000;
  FakeFb_Configure(FakeFbConfig{});
  GUI_SetDisplayDriver(&gLcdDriver);
  if (GUI_Init() != 0) return 1;
  const GUI_FONT* font = &FontGb24;
  GUI_SetFont(font);
  const int chars = GUI_DB_NumChars(kLine);
  const double normalUs = MeanUs(n, [](int i) { GUI_DispStringAt(kLine, 10, 10 + (i % 30) * 18); });
  GUI_SetDrawMode(GUI_DRAWMODE_TRANS);
  const double transUs = MeanUs(n, [](int i) { GUI_DispStringAt(kLine, 10, 10 + (i % 30) * 18); });
  GUI_SetDrawMode(GUI_DRAWMODE_NORMAL);
  const double wideUs = MeanUs(n, [](int i) { GUI_DispStringAt(kWide, 10, 10 + (i % 20) * 26); });
  volatile int sink = 0;
  const double widthUs = MeanUs(n, [&sink](int) { sink = sink + GUI_GetStringDistX(kLine); });
  std::printf("font_render: %d-character line (%d px high) normal %.1f us, transparent %.1f us (%.2f us/char)\n",
              chars, font->ySize, normalUs, transUs, normalUs / chars);
  std::printf("font_render: %d double-byte characters %.1f us\n", GUI_DB_NumChars(kWide), wideUs);
  std::printf("font_render: width of the line %.3f us\n", widthUs);
  GUI_KitReset();
  Lcd_CloseFramebuffer();
  return 0;
}
