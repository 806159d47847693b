// Heap framebuffer for tests (see fake_fb_port.h).
#include "tests/fakes/fake_fb_port.h"

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/fb_port.h"

namespace {
// Serves the framebuffer calls from heap memory, with failures and geometry taken from the config.
// FbPort_Map allocates the zeroed buffer that FakeFb_Buffer exposes until FbPort_Unmap or
// FakeFb_Configure frees it. Open and close only keep a count, as the descriptors are invented
// numbers.
FakeFbConfig gConfig;
std::unique_ptr<uint8_t[]> gBuffer;
size_t gSize = 0;
int gOpen = 0;
int gNextFd = 40;
}  // namespace

void FakeFb_Configure(const FakeFbConfig& config) {
  gConfig = config;
  gBuffer.reset();
  gSize = 0;
  gOpen = 0;
}

uint8_t* FakeFb_Buffer() { return gBuffer.get(); }
size_t FakeFb_Size() { return gSize; }
int FakeFb_OpenDescriptors() { return gOpen; }

int FbPort_Open(std::string_view targetPath) {
  // A path other than the device's fails just like a forced failure, with errno set.
  if (gConfig.failOpen || targetPath != FB_DEVICE_PATH) {
    errno = ENOENT;
    return -1;
  }
  ++gOpen;
  return gNextFd++;
}

int FbPort_GetVarInfo(int, FbVarInfo* info) {
  if (gConfig.failVarInfo) return -1;
  *info = FbVarInfo{gConfig.xres,   gConfig.yres,    gConfig.xres,    gConfig.yres,  gConfig.xoffset,
                    gConfig.yoffset, gConfig.bitsPerPixel, {11, 5, 0}, {5, 6, 0}, {0, 5, 0}, {0, 0, 0}};
  return 0;
}

int FbPort_GetFixInfo(int, FbFixInfo* info) {
  if (gConfig.failFixInfo) return -1;
  *info = FbFixInfo{gConfig.xres * gConfig.yres * gConfig.bitsPerPixel / 8, gConfig.xres * gConfig.bitsPerPixel / 8};
  return 0;
}

void* FbPort_Map(int, size_t length) {
  if (gConfig.failMap) return nullptr;
  // Mapping again frees the earlier buffer, so pointers into it become invalid.
  gBuffer.reset(new uint8_t[length]);
  std::memset(gBuffer.get(), 0, length);
  gSize = length;
  return gBuffer.get();
}

int FbPort_Unmap(void* addr, size_t) {
  // A foreign address leaves the buffer mapped but still reports success.
  if (addr == gBuffer.get()) {
    gBuffer.reset();
    gSize = 0;
  }
  return 0;
}

int FbPort_Close(int) {
  --gOpen;
  return 0;
}
