// The framebuffer's device seam: open, the two screen-information reads,
// mapping and close of "/dev/fb0". The board build hands them to the kernel
// (platform/target/); the host build uses the sandbox file dev/fb0 with a
// fixed 1024 x 600 RGB565 geometry; tests link a heap buffer with knobs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

inline constexpr std::string_view FB_DEVICE_PATH = "/dev/fb0";
inline constexpr size_t FB_HOST_FILE_BYTES = 1024 * 600 * 2;  // 1,228,800

struct FbBitfield {
  uint32_t offset;
  uint32_t length;
  uint32_t msbRight;
};

// The parts of the kernel's variable and fixed screen information the driver
// reads.
struct FbVarInfo {
  uint32_t xres;
  uint32_t yres;
  uint32_t xresVirtual;
  uint32_t yresVirtual;
  uint32_t xoffset;
  uint32_t yoffset;
  uint32_t bitsPerPixel;
  FbBitfield red;
  FbBitfield green;
  FbBitfield blue;
  FbBitfield transp;
};

struct FbFixInfo {
  uint32_t smemLen;
  uint32_t lineLength;
};

// Like open(2), ioctl(2), mmap(2) and close(2): -1 (null for the map) with
// errno set on failure. The path is a target path, mapped through Path_Map.
int FbPort_Open(std::string_view targetPath);
int FbPort_GetVarInfo(int fd, FbVarInfo* info);
int FbPort_GetFixInfo(int fd, FbFixInfo* info);
void* FbPort_Map(int fd, size_t length);  // readable, writable, shared
int FbPort_Close(int fd);
int FbPort_Unmap(void* addr, size_t length);
