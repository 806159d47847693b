// Stored-file helpers (see files.h).
#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>

#include "platform/paths.h"
#include "platform/shell.h"

namespace {

bool WriteAllFd(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// The rename is durable only once the folder's entry is: a power failure
// right after it could otherwise bring back the old file, or none.
void SyncFolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  Sys_SyncFd(fd);
  ::close(fd);
}

}  // namespace

bool File_WriteWhole(std::string_view targetPath, const void* data, size_t size) {
  return File_WriteWholeMode(targetPath, data, size, 0644);
}

bool File_WriteWholeMode(std::string_view targetPath, const void* data, size_t size, unsigned mode) {
  std::string path = Path_Map(targetPath);
  if (path.empty()) return false;  // refused by the mapping
  std::string tmp = path + ".tmp";
  // A left-over temporary file keeps its old bits through O_TRUNC: set them.
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode & 0777);
  if (fd < 0) return false;
  bool ok = ::fchmod(fd, mode & 0777) == 0 && WriteAllFd(fd, data, size) && Sys_SyncFd(fd) == 0;
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  SyncFolderOf(path);
  Sys_Sync();
  return true;
}

bool File_PatchAt(std::string_view targetPath, long offset, const void* data, size_t size) {
  std::string path = Path_Map(targetPath);
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::lseek(fd, offset, SEEK_SET) == offset && WriteAllFd(fd, data, size);
  ok = (::close(fd) == 0) && ok;
  Sys_Sync();
  return ok;
}

bool File_ReadAll(std::string_view targetPath, std::vector<uint8_t>& out, size_t maxBytes) {
  out.clear();
  std::string path = Path_Map(targetPath);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  uint8_t buf[4096];
  size_t n;
  while (out.size() < maxBytes && (n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    size_t take = std::min(n, maxBytes - out.size());
    out.insert(out.end(), buf, buf + take);
  }
  std::fclose(f);
  return true;
}

bool File_Exists(std::string_view targetPath) {
  struct stat st{};
  return ::stat(Path_Map(targetPath).c_str(), &st) == 0;
}

bool File_IsRegular(std::string_view targetPath) {
  struct stat st{};
  return ::stat(Path_Map(targetPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
