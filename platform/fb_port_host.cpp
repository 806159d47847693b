// Host build of the framebuffer seam: the sandbox file dev/fb0 (made by the
// host start-up, zero-filled) mapped shared, so a viewer can show it live;
// the screen information is a fixed 1024 x 600 RGB565 panel.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/fb_port.h"
#include "platform/paths.h"

int FbPort_Open(std::string_view targetPath) {
  const std::string path = Path_Map(targetPath);
  return ::open(path.c_str(), O_RDWR | O_CLOEXEC);
}

int FbPort_GetVarInfo(int fd, FbVarInfo* info) {
  if (fd < 0 || info == nullptr) {
    errno = EBADF;
    return -1;
  }
  *info = FbVarInfo{1024, 600, 1024, 600, 0, 0, 16, {11, 5, 0}, {5, 6, 0}, {0, 5, 0}, {0, 0, 0}};
  return 0;
}

int FbPort_GetFixInfo(int fd, FbFixInfo* info) {
  if (fd < 0 || info == nullptr) {
    errno = EBADF;
    return -1;
  }
  *info = FbFixInfo{static_cast<uint32_t>(FB_HOST_FILE_BYTES), 2048};
  return 0;
}

void* FbPort_Map(int fd, size_t length) {
  // A file shorter than the mapping would fault on access past its end.
  struct stat st {};
  if (::fstat(fd, &st) != 0 || static_cast<size_t>(st.st_size) < length) {
    errno = EINVAL;
    return nullptr;
  }
  void* p = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : p;
}

int FbPort_Close(int fd) { return ::close(fd); }

int FbPort_Unmap(void* addr, size_t length) { return ::munmap(addr, length); }
