// Recording fake of the screenshot: the rectangle is logged.
#include "ui/screenshot.h"
#include "tests/fakes/call_log.h"

// Writes no image; the caller gets an empty string whatever the rectangle.
std::string Bmp_SaveScreenshot(int x0, int y0, int xSize, int ySize) {
  FakeCalls_Record("Bmp_SaveScreenshot",
                   {static_cast<double>(x0), static_cast<double>(y0), static_cast<double>(xSize), static_cast<double>(ySize)});
  return {};
}

// A null path is logged as empty text, and the answer is -1 for every call.
long Bmp_ShowFile(const char* path, int x, int y) {
  FakeCalls_RecordText("Bmp_ShowFile", path ? path : "", {static_cast<double>(x), static_cast<double>(y)});
  return -1;
}
