// The stored-file writers with a seam for torn writes: they behave like the
// platform's, except that a whole-file write can be made to fail after a
// given number of bytes, as a full disk or a pulled supply would leave it
// (the bytes written so far stay in the temporary file).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "tests/fakes/fake_files.h"

// Works on real files at the paths Path_Map gives, and lets a test cut a whole-file write short.
// File_WriteWhole fills a temporary file and renames it over the target, while File_PatchAt
// changes the target in place. The read calls all open through File_OpenRegular, so they share its
// refusals and fault codes.
long gFakeWriteWholeFailAfter = -1;
int gFakeWriteWholeCalls = 0;

namespace {

bool WriteAllFd(int fd, const uint8_t* p, size_t size) {
  while (size > 0) {
    // A write may take fewer bytes than asked, so the loop carries on with the rest.
    const ssize_t n = ::write(fd, p, size);
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool File_WriteWhole(std::string_view targetPath, const void* data, size_t size) {
  ++gFakeWriteWholeCalls;
  const std::string path = Path_Map(targetPath);
  const std::string tmp = path + ".tmp";
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const auto* bytes = static_cast<const uint8_t*>(data);
  // With a limit of 10, a 10-byte write succeeds and an 11-byte one stops after 10 bytes.
  // Returning before the rename leaves the target's old contents untouched.
  if (gFakeWriteWholeFailAfter >= 0 && static_cast<size_t>(gFakeWriteWholeFailAfter) < size) {
    WriteAllFd(fd, bytes, static_cast<size_t>(gFakeWriteWholeFailAfter));
    ::close(fd);
    return false;
  }
  bool ok = WriteAllFd(fd, bytes, size);
  // The close comes first in the expression so that it happens even after a failed write; it can
  // also report an error itself.
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  Sys_Sync();
  return true;
}

bool File_PatchAt(std::string_view targetPath, long offset, const void* data, size_t size) {
  // Without O_CREAT a missing file is a failure, not a new file.
  const int fd = ::open(Path_Map(targetPath).c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::lseek(fd, offset, SEEK_SET) == offset && WriteAllFd(fd, static_cast<const uint8_t*>(data), size);
  ok = ::close(fd) == 0 && ok;
  Sys_Sync();
  return ok;
}

// The opener as the platform's: no blocking, no link, regular files only;
// a refusal is not reported.
int File_OpenRegular(std::string_view targetPath, FileOpenFault* fault) {
  const int fd = ::open(Path_Map(targetPath).c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  struct stat st {};
  const bool regular = fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  // When the open failed, fstat was skipped, so errno is still the open's. A symbolic link gives
  // ELOOP and counts as refused, as does a directory, which opens but is not regular; other open
  // errors count as missing.
  if (fault != nullptr) *fault = regular ? FILE_OPEN_OK : (fd >= 0 || errno == ELOOP ? FILE_OPEN_REFUSED : FILE_OPEN_MISSING);
  if (regular) return fd;
  if (fd >= 0) ::close(fd);
  return -1;
}

bool File_CanRead(std::string_view targetPath, FileOpenFault* fault) {
  const int fd = File_OpenRegular(targetPath, fault);
  if (fd >= 0) ::close(fd);
  return fd >= 0;
}

std::FILE* File_OpenRegularStream(std::string_view targetPath, FileOpenFault* fault) {
  const int fd = File_OpenRegular(targetPath, fault);
  // The stream takes over the descriptor, so fclose closes both.
  return fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
}

void File_SetRefusalHook(void (*)(const char*, const char*)) {}

bool File_ReadAll(std::string_view targetPath, std::vector<uint8_t>& out, size_t maxBytes, FileOpenFault* fault) {
  out.clear();
  std::FILE* f = File_OpenRegularStream(targetPath, fault);
  if (f == nullptr) return false;
  uint8_t buf[4096];
  size_t n;
  while (out.size() < maxBytes && (n = std::fread(buf, 1, sizeof buf, f)) > 0) {
    // Clips the last chunk: with a maxBytes of 5000, 4096 bytes are followed by at most 904. A
    // longer file is cut there and still returns true.
    const size_t take = std::min(n, maxBytes - out.size());
    out.insert(out.end(), buf, buf + take);
  }
  std::fclose(f);
  return true;
}

std::string File_WithReason(std::string_view targetPath, int err) {
  return std::string(targetPath) + " (" + std::strerror(err) + ")";
}

bool File_Exists(std::string_view targetPath) {
  struct stat st {};
  return ::stat(Path_Map(targetPath).c_str(), &st) == 0;
}

bool File_IsRegular(std::string_view targetPath) {
  struct stat st {};
  // Follows links, so a link to a regular file passes here though File_OpenRegular refuses it.
  return ::stat(Path_Map(targetPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}
