// The display driver of the window kit: the memory-mapped framebuffer
// "/dev/fb0" (1024 x 600, RGB565), through the FbDevice seam (fb_port.h).
// The kit clips every drawing to the screen before it calls these; the
// driver itself only drops what lies outside the mapped frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/kit/KitPort.h"

inline constexpr int LCD_ROW_PITCH = 2048;             // bytes per row, whatever the device says
inline constexpr size_t LCD_FRAME_LIMIT = 1'228'800;   // 1024 x 600 x 2

// The driver table to register with GUI_SetDisplayDriver.
extern const GUI_DISPLAY_DRIVER gLcdDriver;

void Lcd_DrawBitmap(int x0, int y0, int xSize, int ySize, int bitsPerPixel, int bytesPerLine, const uint8_t* data,
                    int diff, const LCD_PIXELINDEX* palette);
void Lcd_DrawHLine(int x0, int y, int x1);
void Lcd_DrawVLine(int x, int y0, int y1);
void Lcd_FillRect(int x0, int y0, int x1, int y1);
unsigned Lcd_GetPixelIndex(int x, int y);  // 0 outside the frame
void Lcd_GetRect(GUI_RECT* rect);
void Lcd_SetPixelIndex(int x, int y, unsigned index);  // nothing outside the frame
void Lcd_XorPixel(int x, int y);                       // index := 0xFFFF - index
void Lcd_SetLutEntry(uint8_t pos, GUI_COLOR color);    // no colour table: nothing
// Opens and maps the framebuffer, printing its geometry. 0, or -1 with one
// line printed and the descriptor closed.
int Lcd_InitFramebuffer();
void Lcd_On();
// Unmaps and closes (tests and orderly shutdown); drawing is dropped after.
void Lcd_CloseFramebuffer();

// Line drawers: n pixels from x at row y; the first pixel's bits start at
// bit `diff` of p[0] (1, 2, 4 bpp). A palette maps values to indices.
void Lcd_DrawBitLine1(int x, int y, const uint8_t* p, int diff, int n, const LCD_PIXELINDEX* palette);
void Lcd_DrawBitLine2(int x, int y, const uint8_t* p, int diff, int n, const LCD_PIXELINDEX* palette);
void Lcd_DrawBitLine4(int x, int y, const uint8_t* p, int diff, int n, const LCD_PIXELINDEX* palette);
void Lcd_DrawBitLine8(int x, int y, const uint8_t* p, int n, const LCD_PIXELINDEX* palette);
void Lcd_DrawBitLine16(int x, int y, const uint16_t* p, int n, const LCD_PIXELINDEX* palette);
