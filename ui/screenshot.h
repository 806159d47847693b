// Screenshots and bitmap files: the numbered screenshot of a display
// rectangle on the first USB disk (else "/local"), and drawing a BMP file
// such as the boot logo.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Screenshot number of the next attempt; 0 at every start.
extern std::atomic<int> gScreenshotCounter;

inline constexpr const char* SCREENSHOT_LOCAL_ROOT = "/local";
inline constexpr const char* BOOT_LOGO_PATH = "/mnt/nand1-1/logo.bmp";
inline constexpr size_t BMP_READ_BUFFER_BYTES = 1'843'300;  // 1024 x 600 x 3 + 100

// Saves the rectangle as "<root>/BMP<n>.bmp" through a temporary file in the
// same folder (checked writes, flush, sync, rename); on failure nothing is
// left, one line is printed and "<file> (<reason>)" returned for the
// caller's box ("" when written). The counter advances in every case; the
// kit's colours are kept. GUI thread.
std::string Bmp_SaveScreenshot(int x0, int y0, int xSize, int ySize);

// The serializer's byte writer: appends the byte to the std::vector<uint8_t>
// that p points to (the picture is written whole afterwards).
void Bmp_WriteByte(uint8_t byte, void* p);

// Draws the BMP file at (x, y) from at most BMP_READ_BUFFER_BYTES of it.
// Returns the bytes read, -1 when nothing was read (no memory: prints
// "malloc No"; missing file). GUI thread.
long Bmp_ShowFile(const char* path, int x, int y);

// Test seam: the next read-buffer allocation of Bmp_ShowFile fails.
void Bmp_FailNextAllocation();
