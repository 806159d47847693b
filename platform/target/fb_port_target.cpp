// Board build of the framebuffer seam: the kernel's "/dev/fb0". Lives outside
// the module folders so the host build never links it.
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

#include "platform/fb_port.h"
#include "platform/paths.h"

namespace {

// Passes framebuffer calls to the kernel through open, ioctl and mmap, and copies the kernel's
// structures into the port's own types. The descriptor from FbPort_Open serves the queries and the
// mapping.
FbBitfield Field(const fb_bitfield& f) { return FbBitfield{f.offset, f.length, f.msb_right}; }

}  // namespace

int FbPort_Open(std::string_view targetPath) {
  const std::string path = Path_Map(targetPath);
  return ::open(path.c_str(), O_RDWR | O_CLOEXEC);
}

int FbPort_GetVarInfo(int fd, FbVarInfo* info) {
  fb_var_screeninfo v{};
  // On failure the caller's info is left untouched.
  if (::ioctl(fd, FBIOGET_VSCREENINFO, &v) != 0) return -1;
  *info = FbVarInfo{v.xres, v.yres, v.xres_virtual, v.yres_virtual, v.xoffset, v.yoffset, v.bits_per_pixel,
                    Field(v.red), Field(v.green), Field(v.blue), Field(v.transp)};
  return 0;
}

int FbPort_GetFixInfo(int fd, FbFixInfo* info) {
  fb_fix_screeninfo f{};
  if (::ioctl(fd, FBIOGET_FSCREENINFO, &f) != 0) return -1;
  *info = FbFixInfo{f.smem_len, f.line_length};
  return 0;
}

void* FbPort_Map(int fd, size_t length) {
  void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  // mmap reports failure with MAP_FAILED, which is not null, so it is translated for callers that
  // test the pointer.
  return p == MAP_FAILED ? nullptr : p;
}

int FbPort_Close(int fd) { return ::close(fd); }

int FbPort_Unmap(void* addr, size_t length) { return ::munmap(addr, length); }
