// The window kit's drawing interface: colours, the per-thread drawing
// context, shapes, bitmaps, text, memory devices, BMP files and the GUI
// thread's run. The kit reaches the operating system only through its OS port
// (KitPort.h) and the screen only through its display driver.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/kit/kit_font.h"

using GUI_COLOR = uint32_t;        // 0x00BBGGRR
using LCD_PIXELINDEX = uint16_t;   // RGB565 index of the display
using GUI_MEMDEV_Handle = int;     // 0 = none

inline constexpr int LCD_XSIZE = 1024;
inline constexpr int LCD_YSIZE = 600;

inline constexpr GUI_COLOR GUI_BLACK = 0x000000;
inline constexpr GUI_COLOR GUI_WHITE = 0xFFFFFF;
inline constexpr GUI_COLOR GUI_RED = 0x0000FF;
inline constexpr GUI_COLOR GUI_GREEN = 0x00FF00;
inline constexpr GUI_COLOR GUI_BLUE = 0xFF0000;
inline constexpr GUI_COLOR GUI_YELLOW = 0x00FFFF;
inline constexpr GUI_COLOR GUI_CYAN = 0xFFFF00;
inline constexpr GUI_COLOR GUI_MAGENTA = 0xFF00FF;
inline constexpr GUI_COLOR GUI_GRAY = 0x808080;

// Draw modes (low two bits of the context's mode).
inline constexpr int GUI_DRAWMODE_NORMAL = 0;
inline constexpr int GUI_DRAWMODE_XOR = 1;
inline constexpr int GUI_DRAWMODE_TRANS = 2;

// Text alignment: one horizontal and one vertical value or'ed together.
inline constexpr int GUI_TA_LEFT = 0;
inline constexpr int GUI_TA_RIGHT = 1;
inline constexpr int GUI_TA_HCENTER = 2;
inline constexpr int GUI_TA_HORIZONTAL = 3;
inline constexpr int GUI_TA_TOP = 0;
inline constexpr int GUI_TA_BOTTOM = 8;
inline constexpr int GUI_TA_VCENTER = 12;
inline constexpr int GUI_TA_VERTICAL = 12;

// Inclusive rectangle.
struct GUI_RECT {
  int x0;
  int y0;
  int x1;
  int y1;
};

struct GUI_LOGPALETTE {
  int numEntries;
  int hasTrans;  // informational; transparency follows the draw mode
  const GUI_COLOR* colors;
};

// A bitmap in memory: 1, 2, 4 or 8 bits per pixel through a palette, or
// 16 bits per pixel as display indices (palette ignored). Rows are
// bytesPerLine apart, pixels most significant bits first.
struct GUI_BITMAP {
  int xSize;
  int ySize;
  int bytesPerLine;
  int bitsPerPixel;
  const uint8_t* data;
  const GUI_LOGPALETTE* palette;
};

// ---- Colour conversion (the one conversion of driver, PNG, BMP, viewer).
LCD_PIXELINDEX LCD_Color2Index(GUI_COLOR color);
GUI_COLOR LCD_Index2Color(LCD_PIXELINDEX index);

// ---- Start, lock, run.
// Makes the calling thread the GUI thread, calls the port's GUI_X_Init and
// GUI_X_InitOS, then the display driver's initialisation. When that fails the
// kit runs on with a null display (display drawing is dropped); the driver's
// result is returned. Makes the desktop window (WM.h).
int GUI_Init();
bool GUI_IsGuiThread();
// The kit lock: nested per thread; the port's lock is taken on first entry.
void GUI_Lock();
void GUI_Unlock();
// One run of the kit on the GUI thread: the posted calls, then one stored key
// (WM.h), then the repaint of what was invalidated. Off the GUI thread it
// returns 0 at once. Returns the number of jobs done (calls, key, rectangles).
int GUI_Exec();
// Queues fn(arg) for the GUI thread's next GUI_Exec. Lock-free, never blocks
// or allocates: any thread, including real-time ones. -1 when the queue
// (GUI_POSTCALL_CAPACITY) is full; the drop is counted.
inline constexpr int GUI_POSTCALL_CAPACITY = 256;
int GUI_PostCall(void (*fn)(void*), void* arg);
long GUI_PostCallDropped();

// ---- Drawing context of the calling thread (no lock taken).
GUI_COLOR GUI_SetColor(GUI_COLOR color);  // returns the previous colour
GUI_COLOR GUI_GetColor();
GUI_COLOR GUI_SetBkColor(GUI_COLOR color);
GUI_COLOR GUI_GetBkColor();
int GUI_SetPenSize(int size);  // 1..64; returns the previous size
int GUI_GetPenSize();
int GUI_SetDrawMode(int mode);  // returns the previous mode
int GUI_GetDrawMode();
// Drawing coordinates are relative to the origin; everything is clipped to
// the clip rectangle (screen coordinates, null = whole screen) and the screen.
void GUI_SetOrigin(int x, int y);
void GUI_GetOrigin(int* x, int* y);
void GUI_SetClipRect(const GUI_RECT* rect);

// ---- Drawing (into the selected memory device, else onto the display).
void GUI_Clear();  // the clip area in the background colour
void GUI_FillRect(int x0, int y0, int x1, int y1);
void GUI_DrawHLine(int y, int x0, int x1);
void GUI_DrawVLine(int x, int y0, int y1);
void GUI_DrawLine(int x0, int y0, int x1, int y1);  // pen size n: n x n per point
void GUI_DrawPixel(int x, int y);
void GUI_DrawBitmap(const GUI_BITMAP* bitmap, int x, int y);
// Display index at a screen position (of the selected memory device when the
// position lies in it); 0 outside.
LCD_PIXELINDEX GUI_GetPixelIndex(int x, int y);

// ---- Text. Strings use the double-byte encoding: a byte >= 0x80 starts a
// two-byte code b1 * 256 + b2; a lead byte right before the end ends the text.
const GUI_FONT* GUI_SetFont(const GUI_FONT* font);  // returns the previous font
const GUI_FONT* GUI_GetFont();
int GUI_SetTextAlign(int align);  // returns the previous alignment
int GUI_GetTextAlign();
// Draws at (x, y) aligned by the context's alignment (x is the left edge,
// right edge or centre; y the top, bottom or centre of the line).
void GUI_DispStringAt(const char* s, int x, int y);
// Draws inside the rectangle by align, clipped to it.
void GUI_DispStringInRect(const char* s, const GUI_RECT* rect, int align);
int GUI_GetStringDistX(const char* s);
// s when it is at most `width` pixels wide in the font, else its longest end
// (whole characters) that fits behind "..": a path shows the file or folder
// it ends in rather than a cut name.
std::string GUI_FitStringEnd(const GUI_FONT* font, const char* s, int width);
int GUI_GetFontDistY();
// Whole-character helpers of the double-byte encoding.
int GUI_DB_CharLen(const char* s);                  // bytes of the character at s: 0, 1 or 2
int GUI_DB_NumChars(const char* s);                 // characters of the text
int GUI_DB_ByteOffset(const char* s, int nChars);   // bytes of the first nChars characters
// Copies as many whole characters of src as fit into dst (size bytes with the
// terminator); returns the bytes copied.
int GUI_DB_CopyWhole(char* dst, size_t size, const char* src);

// ---- Memory devices: off-screen 16-bit pictures at a screen position. A
// thread that selected one draws into it under the device's own mutex only.
GUI_MEMDEV_Handle GUI_MEMDEV_Create(int x0, int y0, int xSize, int ySize);  // 0 when out of room
// Selects a device (0: the display) for the calling thread only; returns the
// previous selection.
GUI_MEMDEV_Handle GUI_MEMDEV_Select(GUI_MEMDEV_Handle h);
// Copies the device with its top left at screen (x, y) into the calling
// thread's selected device when another one is selected (so a window's paint
// lands in the composed repaint), else onto the display; clipped to the
// clip rectangle and the screen; under the kit lock, then the target
// device's mutex, then this device's mutex.
void GUI_MEMDEV_WriteAt(GUI_MEMDEV_Handle h, int x, int y);
void GUI_MEMDEV_Delete(GUI_MEMDEV_Handle h);
int GUI_MEMDEV_GetXSize(GUI_MEMDEV_Handle h);
int GUI_MEMDEV_GetYSize(GUI_MEMDEV_Handle h);

// ---- BMP files.
using GUI_CALLBACK_VOID_U8_P = void(uint8_t byte, void* p);
// Writes the display rectangle as a 16-bit BMP (5-5-5, bottom row first).
void GUI_BMP_SerializeEx(GUI_CALLBACK_VOID_U8_P* write, int x0, int y0, int xSize, int ySize, void* p);
// Draws an uncompressed bottom-up BMP of 1, 4, 8 or 24 bits per pixel (at
// most 1024 x 1024) from n bytes at (x, y). 0, or -1 (nothing drawn) when any
// header field disagrees with the bytes given.
int GUI_BMP_Draw(const void* data, size_t n, int x, int y);
