// Recording fake of the screenshot: the rectangle is logged.
#include "ui/screenshot.h"
#include "tests/fakes/call_log.h"

void Bmp_SaveScreenshot(int x0, int y0, int xSize, int ySize) {
  FakeCalls_Record("Bmp_SaveScreenshot",
                   {static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(xSize), static_cast<double>(ySize)});
}
