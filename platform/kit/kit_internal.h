// Shared state of the window kit's modules: the per-thread drawing context,
// the registered port and driver, memory devices and the drawing target.
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include "platform/kit/GUI.h"
#include "platform/kit/KitPort.h"

struct KitContext {
  GUI_COLOR fg = GUI_WHITE;
  GUI_COLOR bk = GUI_BLACK;
  LCD_PIXELINDEX fgIndex = 0xFFFF;
  LCD_PIXELINDEX bkIndex = 0;
  int penSize = 1;
  int drawMode = GUI_DRAWMODE_NORMAL;
  const GUI_FONT* font = nullptr;
  int textAlign = GUI_TA_LEFT | GUI_TA_TOP;
  GUI_MEMDEV_Handle memdev = 0;
  bool hasClip = false;
  GUI_RECT clip{0, 0, LCD_XSIZE - 1, LCD_YSIZE - 1};
  int originX = 0;
  int originY = 0;
  int lockDepth = 0;
};

// The calling thread's context.
KitContext& Kit_Context();

// Registered OS port, or null.
const GUI_OS_PORT* Kit_OsPort();

// Registered driver when the display initialised, else null (drawing dropped).
const GUI_DISPLAY_DRIVER* Kit_Display();

struct KitMemDev {
  int x0 = 0;
  int y0 = 0;
  int w = 0;
  int h = 0;
  std::vector<LCD_PIXELINDEX> px;  // row-major, w * h
  std::mutex mutex;
};
inline constexpr int KIT_MEMDEV_MAX = 32;
KitMemDev* Kit_MemDev(GUI_MEMDEV_Handle h);  // null for an unknown handle
void Kit_MemDevDeleteAll();

// Where the calling thread's drawing goes for the duration of one call: the
// selected memory device under its mutex, else the display under the kit
// lock. `area` is the clip in screen coordinates (empty: draw nothing).
class KitDrawScope {
 public:
  KitDrawScope();
  ~KitDrawScope();
  KitDrawScope(const KitDrawScope&) = delete;
  KitDrawScope& operator=(const KitDrawScope&) = delete;

  bool Empty() const { return area.x0 > area.x1 || area.y0 > area.y1; }
  // Primitives in screen coordinates, already clipped to `area`; they follow
  // the context's draw mode and foreground index like the driver does.
  void Fill(int x0, int y0, int x1, int y1) const;
  void Pixel(int x, int y) const;
  void Bitmap(int x0, int y0, int xSize, int ySize, int bpp, int bytesPerLine, const uint8_t* data, int diff,
              const LCD_PIXELINDEX* palette) const;
  // Draws a bitmap at (x, y) clipped to `area` (x, y screen coordinates).
  void ClippedBitmap(int x, int y, int xSize, int ySize, int bpp, int bytesPerLine, const uint8_t* data,
                     const LCD_PIXELINDEX* palette) const;
  void ClippedFill(int x0, int y0, int x1, int y1) const;

  GUI_RECT area{0, 0, -1, -1};
  KitMemDev* dev = nullptr;
  const GUI_DISPLAY_DRIVER* display = nullptr;
  bool locked = false;
};

// Intersection of two rectangles (may come out empty).
GUI_RECT Kit_Intersect(const GUI_RECT& a, const GUI_RECT& b);
