// Screenshots and bitmap files (see screenshot.h).
#include "ui/screenshot.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "core/periph/usb_disk.h"
#include "platform/files.h"
#include "platform/kit/GUI.h"

// Captures a display rectangle into memory and hands the finished bytes to one file write; in the
// other direction, loads a BMP file into a heap buffer and draws it from there. The target folder
// is chosen anew for each screenshot, while the numbering runs on across folders. Two atomics
// carry state between calls: that number and a one-shot allocation failure.
std::atomic<int> gScreenshotCounter{0};

namespace {

std::atomic<bool> gFailNextAllocation{false};

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

std::string ScreenshotRoot() {
  char mount[USB_MOUNT_TEXT_SIZE] = {};
  // A failed mount copy also falls through to the local folder.
  if (gUsbCount.load(std::memory_order_acquire) >= 1 && Usb_CopyMount(0, mount)) return mount;
  return SCREENSHOT_LOCAL_ROOT;
}

}  // namespace

void Bmp_WriteByte(uint8_t byte, void* p) { static_cast<std::vector<uint8_t>*>(p)->push_back(byte); }

std::string Bmp_SaveScreenshot(int x0, int y0, int xSize, int ySize) {
  const GUI_COLOR color = GUI_GetColor();
  const GUI_COLOR bkColor = GUI_GetBkColor();
  const std::string path = ScreenshotRoot() + "/BMP" + std::to_string(gScreenshotCounter.fetch_add(1)) + ".bmp";
  std::vector<uint8_t> picture;
  // Only a size hint, since push_back still grows the vector; 100 x 50 reserves 10,064 bytes, and
  // negative sizes count as 0.
  picture.reserve(static_cast<size_t>(xSize > 0 ? xSize : 0) * 2 * static_cast<size_t>(ySize > 0 ? ySize : 0) + 64);
  GUI_BMP_SerializeEx(Bmp_WriteByte, x0, y0, xSize, ySize, &picture);
  std::string failed;
  if (!File_WriteWhole(path, picture.data(), picture.size())) {
    // Takes errno before the printing below can change it.
    failed = File_WithReason(path, errno);
    std::printf("screenshot: cannot write %s\n", failed.c_str());
    std::fflush(stdout);
  }
  GUI_SetColor(color);
  GUI_SetBkColor(bkColor);
  return failed;
}

void Bmp_FailNextAllocation() { gFailNextAllocation = true; }

long Bmp_ShowFile(const char* path, int x, int y) {
  std::unique_ptr<uint8_t[]> buffer;
  // The exchange clears the flag, so one request fails one call.
  if (!gFailNextAllocation.exchange(false)) buffer.reset(new (std::nothrow) uint8_t[BMP_READ_BUFFER_BYTES]);
  if (!buffer) {
    std::printf("malloc No\n");
    std::fflush(stdout);
    return -1;
  }
  if (path == nullptr) return -1;
  std::unique_ptr<std::FILE, FileCloser> f(File_OpenRegularStream(path));
  if (!f) return -1;
  struct stat st {};
  if (::fstat(fileno(f.get()), &st) != 0) return -1;
  const size_t n = std::fread(buffer.get(), 1, BMP_READ_BUFFER_BYTES, f.get());
  GUI_BMP_Draw(buffer.get(), n, x, y);
  return static_cast<long>(n);
}
