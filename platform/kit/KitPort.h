// What the window kit needs from its host: the OS port (time, delay, lock,
// task id, start hooks, idle wait) and the display driver, each registered
// as a table of calls before GUI_Init. The kit calls nothing else outside.
#pragma once

#include <cstdint>

#include "platform/kit/GUI.h"

struct GUI_OS_PORT {
  uint32_t (*GetTime)();    // 1/1024 s, wrapping
  void (*Delay)(int n);     // one kit run, then n x 100 us
  void (*ExecIdle)();       // idle wait of a modal loop
  void (*Lock)();
  void (*Unlock)();
  uintptr_t (*GetTaskId)();
  void (*Init)();
  void (*InitOS)();
};

// The display driver's calls in the order of the kit's driver table. The
// driver does not clip to the screen: the kit clips every drawing first.
struct GUI_DISPLAY_DRIVER {
  // Lines y0..y0+ySize-1 from data, bytesPerLine apart; diff is the bit
  // offset of the first pixel in its byte (1, 2, 4 bpp); palette maps values
  // to indices (null: the value is the index).
  void (*DrawBitmap)(int x0, int y0, int xSize, int ySize, int bitsPerPixel, int bytesPerLine,
                     const uint8_t* data, int diff, const LCD_PIXELINDEX* palette);
  void (*DrawHLine)(int x0, int y, int x1);
  void (*DrawVLine)(int x, int y0, int y1);
  void (*FillRect)(int x0, int y0, int x1, int y1);
  unsigned (*GetPixelIndex)(int x, int y);
  void (*GetRect)(GUI_RECT* rect);
  void (*SetPixelIndex)(int x, int y, unsigned index);
  void (*XorPixel)(int x, int y);
  void (*SetLutEntry)(uint8_t pos, GUI_COLOR color);
  int (*Init)();  // 0, or -1: the kit runs with a null display
  void (*On)();
};

// Register before GUI_Init (null: none). Without a port lock the kit uses a
// mutex of its own; without a driver the display is null.
void GUI_SetOsPort(const GUI_OS_PORT* port);
void GUI_SetDisplayDriver(const GUI_DISPLAY_DRIVER* driver);

// Hooks the driver reads: the calling thread's draw mode (low two bits) and
// foreground index.
int LCD_GetDrawMode();
LCD_PIXELINDEX LCD_GetColorIndex();
