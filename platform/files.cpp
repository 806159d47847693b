// Stored-file helpers (see files.h).
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/shell.h"

namespace {

// ".<name>.cnctmp.XXXXXX": hidden, so the file manager never lists it, and
// distinct from any name an operator would give a file.
constexpr std::string_view kTempMark = ".cnctmp.";
constexpr size_t kTempRandom = 6;
// The target's name is cut in the temporary name so that it stays within
// NAME_MAX (255) whatever the target is called.
constexpr size_t kTempBaseMax = 200;
constexpr int kTempTries = 100;
constexpr int kLeftoverDepth = 8;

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

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string BaseOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The rename is durable only once the folder's entry is: a power failure
// right after it could otherwise bring back the old file, or none.
void SyncFolder(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  Sys_SyncFd(fd);
  ::close(fd);
}

// splitmix64 over the clock, the process and a counter: names differ between
// threads and processes; O_EXCL settles the rare clash.
uint64_t NextRandom() {
  static std::atomic<uint64_t> counter{0};
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  uint64_t z = static_cast<uint64_t>(ts.tv_nsec) ^ (static_cast<uint64_t>(ts.tv_sec) << 30) ^
               (static_cast<uint64_t>(::getpid()) << 40) ^ (counter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

std::atomic<uint64_t (*)()> gTempNameSource{nullptr};

uint64_t TempNameRandom() {
  uint64_t (*const source)() = gTempNameSource.load();
  return source != nullptr ? source() : NextRandom();
}

// Creates a new temporary file beside hostPath (a host path) with the mode
// bits set before any data; its path in tmp. -1 on failure.
int CreateTempBeside(const std::string& hostPath, unsigned mode, std::string& tmp) {
  static constexpr char kDigits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  const std::string dir = FolderOf(hostPath);
  std::string base = BaseOf(hostPath).substr(0, kTempBaseMax);
  if (base.empty() || base[0] != '.') base.insert(0, ".");  // ".x.pos" stays one dot: ".." names are listed
  for (int i = 0; i < kTempTries; ++i) {
    uint64_t r = TempNameRandom();
    std::string name = base + std::string(kTempMark);
    for (size_t k = 0; k < kTempRandom; ++k, r /= 62) name += kDigits[r % 62];
    tmp = (dir == "/" ? "" : dir) + "/" + name;
    // O_EXCL with O_CREAT never opens an existing name, a link included;
    // O_NOFOLLOW says so once more.
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      if (::fchmod(fd, mode & 0777) == 0) return fd;  // the umask would have narrowed them
      ::close(fd);
      ::unlink(tmp.c_str());
      return -1;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

bool IsTempName(std::string_view name) {
  const size_t tail = kTempMark.size() + kTempRandom;
  if (name.size() < 1 + tail || name[0] != '.') return false;
  if (name.substr(name.size() - tail, kTempMark.size()) != kTempMark) return false;
  for (char c : name.substr(name.size() - kTempRandom)) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

struct DirCloser {
  void operator()(DIR* d) const { ::closedir(d); }
};
using DirPtr = std::unique_ptr<DIR, DirCloser>;

// Opens a folder; with follow false, not through a link at its last part.
DirPtr OpenFolder(const std::string& hostPath, bool follow) {
  const int fd = ::open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (follow ? 0 : O_NOFOLLOW));
  if (fd < 0) return nullptr;
  DIR* d = ::fdopendir(fd);
  if (d == nullptr) ::close(fd);
  return DirPtr(d);
}

int RemoveLeftoversIn(const std::string& hostDir, int depth, bool follow) {
  DirPtr d = OpenFolder(hostDir, follow);
  if (!d) return 0;
  int removed = 0;
  std::vector<std::string> subdirs;
  while (const dirent* e = ::readdir(d.get())) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = hostDir + "/" + name;
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (depth > 0) subdirs.push_back(path);
    } else if (S_ISREG(st.st_mode) && IsTempName(name) && ::unlink(path.c_str()) == 0) {
      ++removed;
    }
  }
  d.reset();
  for (const std::string& sub : subdirs) removed += RemoveLeftoversIn(sub, depth - 1, false);
  return removed;
}

}  // namespace

bool File_WriteWhole(std::string_view targetPath, const void* data, size_t size) {
  return File_WriteWholeMode(targetPath, data, size, 0644);
}

bool File_WriteWholeMode(std::string_view targetPath, const void* data, size_t size, unsigned mode) {
  const std::string path = Path_Map(targetPath);
  if (path.empty()) {  // refused by the mapping
    errno = EINVAL;
    return false;
  }
  std::string tmp;
  const int fd = CreateTempBeside(path, mode, tmp);
  if (fd < 0) return false;
  // The first failure's errno is what the operator is told (a full disk).
  bool ok = WriteAllFd(fd, data, size) && Sys_SyncFd(fd) == 0;
  int err = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
  }
  // A link at the target's name is replaced, never written through.
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    errno = err;
    return false;
  }
  SyncFolder(FolderOf(path));
  Sys_Sync();
  return true;
}

bool File_IsWriterTemp(std::string_view name) { return IsTempName(name); }

void File_SetTempNameSource(uint64_t (*source)()) { gTempNameSource.store(source); }

int File_RemoveLeftovers(std::string_view targetDir) {
  const std::string dir = Path_Map(targetDir);
  if (dir.empty()) return 0;
  const int removed = RemoveLeftoversIn(dir, kLeftoverDepth, true);
  if (removed > 0) Sys_Sync();
  return removed;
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

namespace {

std::atomic<void (*)(const char*, const char*)> gRefusalHook{nullptr};

void ReportRefused(std::string_view targetPath, const char* why) {
  const std::string text(targetPath);
  if (void (*hook)(const char*, const char*) = gRefusalHook.load(); hook != nullptr) {
    hook(text.c_str(), why);
  } else {
    std::printf("not a regular file, not read: %s (%s)\n", text.c_str(), why);
    std::fflush(stdout);
  }
}

// What stands at a name instead of a regular file, in the words a refusal
// line gives it.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a link";
  return "a device";
}

}  // namespace

void File_SetRefusalHook(void (*refused)(const char* targetPath, const char* why)) { gRefusalHook.store(refused); }

int File_OpenRegular(std::string_view targetPath, FileOpenFault* fault) {
  auto fail = [&](FileOpenFault f, const char* why = "") {
    if (fault != nullptr) *fault = f;
    if (f == FILE_OPEN_REFUSED) ReportRefused(targetPath, why);
    return -1;
  };
  const std::string path = Path_Map(targetPath);
  if (path.empty()) return fail(FILE_OPEN_MISSING);
  // O_NONBLOCK: a FIFO without a writer opens at once instead of holding the
  // thread until one comes; O_NOFOLLOW: a link fails with ELOOP.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return errno == ELOOP ? fail(FILE_OPEN_REFUSED, "a link") : fail(FILE_OPEN_MISSING);
  struct stat st{};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return fail(FILE_OPEN_MISSING);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return fail(FILE_OPEN_REFUSED, KindOf(st.st_mode));
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  if (fault != nullptr) *fault = FILE_OPEN_OK;
  return fd;
}

bool File_CanRead(std::string_view targetPath, FileOpenFault* fault) {
  const int fd = File_OpenRegular(targetPath, fault);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

std::FILE* File_OpenRegularStream(std::string_view targetPath, FileOpenFault* fault) {
  const int fd = File_OpenRegular(targetPath, fault);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "rb");
  if (f == nullptr) {
    ::close(fd);
    if (fault != nullptr) *fault = FILE_OPEN_MISSING;
  }
  return f;
}

bool File_ReadAll(std::string_view targetPath, std::vector<uint8_t>& out, size_t maxBytes, FileOpenFault* fault) {
  out.clear();
  std::FILE* f = File_OpenRegularStream(targetPath, fault);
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

std::string File_WithReason(std::string_view targetPath, int err) {
  return std::string(targetPath) + " (" + std::strerror(err) + ")";
}

bool File_Exists(std::string_view targetPath) {
  struct stat st{};
  return ::stat(Path_Map(targetPath).c_str(), &st) == 0;
}

bool File_IsRegular(std::string_view targetPath) {
  struct stat st{};
  return ::stat(Path_Map(targetPath).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool File_IsLink(std::string_view targetPath) {
  struct stat st{};
  return ::lstat(Path_Map(targetPath).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// ---- copies -------------------------------------------------------------

namespace {

constexpr int kCopyDepth = 32;
constexpr size_t kCopyChunk = 64 * 1024;

struct CopyEntry {
  std::string rel;  // "" for the root, else "/a/b"
  bool isDir;
  unsigned mode;
};

struct CopyJob {
  std::string src, dst;    // target paths, for the messages
  std::string hsrc, hdst;  // host paths
  std::vector<CopyEntry> entries;
  std::vector<std::string> madeDirs;                       // host paths, parents first
  std::vector<std::pair<std::string, std::string>> temps;  // temporary file, final name
  FileCopyResult result;

  // err: why (errno of the failed call); none for a link.
  bool Fail(int fault, const std::string& where, int err = errno) {
    result.fault = fault;
    result.where = where;
    result.err = fault == FILE_COPY_LINK ? 0 : err;
    return false;
  }
};

// Lists the source: folders and regular files only. A link or any other
// kind of file refuses the copy before anything is written.
bool ScanSource(CopyJob& job, const std::string& rel, int depth) {
  const std::string host = job.hsrc + rel;
  struct stat st{};
  if (::lstat(host.c_str(), &st) != 0) return job.Fail(FILE_COPY_READ, job.src + rel);
  if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) return job.Fail(FILE_COPY_LINK, job.src + rel);
  job.entries.push_back({rel, S_ISDIR(st.st_mode), static_cast<unsigned>(st.st_mode & 0777)});
  if (!S_ISDIR(st.st_mode)) return true;
  if (depth >= kCopyDepth) return job.Fail(FILE_COPY_READ, job.src + rel, ELOOP);
  DirPtr d = OpenFolder(host, false);
  if (!d) return job.Fail(FILE_COPY_READ, job.src + rel);
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(d.get())) {
    const std::string name = e->d_name;
    // Another writer's temporary file is no part of the folder's contents.
    if (name == "." || name == ".." || IsTempName(name)) continue;
    names.push_back(name);
  }
  d.reset();
  for (const std::string& name : names) {
    if (!ScanSource(job, rel + "/" + name, depth + 1)) return false;
  }
  return true;
}

// What stands at each destination name may be replaced (a file) or entered
// (a folder); a link is neither written through nor entered.
bool CheckDestination(CopyJob& job, bool freshRoot) {
  for (const CopyEntry& e : job.entries) {
    struct stat st{};
    if (::lstat((job.hdst + e.rel).c_str(), &st) != 0) {
      if (errno == ENOENT) continue;
      return job.Fail(FILE_COPY_WRITE, job.dst + e.rel);
    }
    if (S_ISLNK(st.st_mode)) return job.Fail(FILE_COPY_LINK, job.dst + e.rel);
    if (e.rel.empty() && freshRoot) return job.Fail(FILE_COPY_WRITE, job.dst, EEXIST);
    if (e.isDir != S_ISDIR(st.st_mode)) return job.Fail(FILE_COPY_WRITE, job.dst + e.rel, e.isDir ? ENOTDIR : EISDIR);
  }
  return true;
}

// One file into a temporary name beside its destination.
bool CopyOneFile(CopyJob& job, const CopyEntry& e) {
  const int in = ::open((job.hsrc + e.rel).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (in < 0) return job.Fail(errno == ELOOP ? FILE_COPY_LINK : FILE_COPY_READ, job.src + e.rel);
  struct stat st{};
  if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {  // swapped since the scan
    ::close(in);
    return job.Fail(FILE_COPY_LINK, job.src + e.rel);
  }
  std::string tmp;
  const int out = CreateTempBeside(job.hdst + e.rel, e.mode, tmp);
  if (out < 0) {
    ::close(in);
    return job.Fail(FILE_COPY_WRITE, job.dst + e.rel);
  }
  job.temps.emplace_back(tmp, job.hdst + e.rel);
  // A failed read is the source's fault, a failed write the destination's.
  bool readOk = true;
  bool ok = false;
  {
    std::vector<uint8_t> buf(kCopyChunk);
    for (;;) {
      const ssize_t n = ::read(in, buf.data(), buf.size());
      if (n == 0) {
        ok = true;
        break;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        readOk = false;
        break;
      }
      if (!WriteAllFd(out, buf.data(), static_cast<size_t>(n))) break;
    }
  }
  int err = errno;
  ::close(in);
  if (ok && Sys_SyncFd(out) != 0) {
    ok = false;
    err = errno;
  }
  if (::close(out) != 0 && ok) {
    ok = false;
    err = errno;
  }
  if (ok) return true;
  return job.Fail(readOk ? FILE_COPY_WRITE : FILE_COPY_READ, readOk ? job.dst + e.rel : job.src + e.rel, err);
}

// Undoes a copy that failed: its temporary files and the folders it made.
void RollBack(CopyJob& job) {
  for (const auto& t : job.temps) ::unlink(t.first.c_str());
  for (auto it = job.madeDirs.rbegin(); it != job.madeDirs.rend(); ++it) ::rmdir(it->c_str());
}

bool WriteAll(CopyJob& job) {
  for (const CopyEntry& e : job.entries) {
    if (e.isDir) {
      const std::string host = job.hdst + e.rel;
      if (::mkdir(host.c_str(), e.mode | 0700) == 0) {
        job.madeDirs.push_back(host);
      } else if (errno != EEXIST) {
        return job.Fail(FILE_COPY_WRITE, job.dst + e.rel);
      }
    } else if (!CopyOneFile(job, e)) {
      return false;
    }
  }
  return true;
}

// Renames every temporary file over its name, then makes the entries
// durable folder by folder.
bool Commit(CopyJob& job) {
  std::vector<std::string> folders;
  for (size_t i = 0; i < job.temps.size(); ++i) {
    const auto& [tmp, final] = job.temps[i];
    if (::rename(tmp.c_str(), final.c_str()) != 0) {
      for (size_t k = i; k < job.temps.size(); ++k) ::unlink(job.temps[k].first.c_str());
      return job.Fail(FILE_COPY_WRITE, job.dst + final.substr(job.hdst.size()));
    }
    const std::string folder = FolderOf(final);
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  for (const std::string& folder : job.madeDirs) {
    const std::string parent = FolderOf(folder);
    if (std::find(folders.begin(), folders.end(), parent) == folders.end()) folders.push_back(parent);
  }
  for (const std::string& folder : folders) SyncFolder(folder);
  Sys_Sync();
  return true;
}

}  // namespace

FileCopyResult File_Copy(std::string_view src, std::string_view dst, bool freshRoot) {
  CopyJob job;
  job.src = std::string(src);
  job.dst = std::string(dst);
  job.hsrc = Path_Map(src);
  job.hdst = Path_Map(dst);
  if (job.hsrc.empty()) {
    job.Fail(FILE_COPY_READ, job.src, EINVAL);
  } else if (job.hdst.empty()) {
    job.Fail(FILE_COPY_WRITE, job.dst, EINVAL);
  } else if (ScanSource(job, "", 0) && CheckDestination(job, freshRoot)) {
    if (!WriteAll(job)) {
      RollBack(job);
    } else {
      Commit(job);
    }
  }
  return job.result;
}
