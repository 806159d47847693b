// The file manager's listing rules and texts (see file_listing.h).
#include "screens/management/file_listing.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <algorithm>
#include <memory>

#include "platform/clock.h"
#include "platform/fmt.h"
#include "platform/paths.h"

namespace {

// Turns one directory into the rows, counts and texts the file list shows, and holds the rules for
// taking paths and names apart. Target paths go through Path_Map, and an empty result counts as a
// directory that cannot be opened. Counting and reading share one walk, which sorts each entry
// into a kind and then applies the name rule, so both agree on what is listed. The text and path
// helpers work on their arguments alone, and no state is kept between calls.
constexpr float kKiB = 1024.0F;
constexpr float kMiB = 1048576.0F;
constexpr float kGiB = 1073741824.0F;
constexpr std::time_t kShownHourShift = 8 * 3600;
constexpr size_t kScanLineMax = 127;
constexpr size_t kScanNameMax = 48;

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};
using DirHandle = std::unique_ptr<DIR, DirCloser>;

// The type readdir reports is normally enough; lstat is asked only for DT_UNKNOWN. It must be
// lstat, not stat, so that a link is judged as a link and not by its target. An entry that
// vanished meanwhile becomes Skip.
EntryKind KindOf(const std::string& hostDir, const dirent& e) {
  mode_t mode = 0;
  if (e.d_type == DT_UNKNOWN) {
    struct stat st {};
    if (lstat((hostDir + "/" + e.d_name).c_str(), &st) != 0) return EntryKind::Skip;
    mode = st.st_mode;
  }
  return FileMgr_ClassifyType(e.d_type, mode);
}

// One pass over the directory for entries of one kind; calls take(name) for
// each listed one until it returns false.
template <typename Take>
bool ForEachListed(const char* dir, EntryKind want, Take take) {
  const std::string host = Path_Map(dir);
  if (host.empty()) return false;
  DirHandle d(opendir(host.c_str()));
  if (!d) return false;
  // The entry belongs to the directory stream and may be overwritten by the next readdir, so take
  // must copy a name it wants to keep.
  while (const dirent* e = readdir(d.get())) {
    const EntryKind k = KindOf(host, *e);
    if (k != want || !FileMgr_IsListedName(dir, e->d_name, k == EntryKind::Dir)) continue;
    // Stopping early still returns true; false is kept for a directory that could not be opened.
    if (!take(host, std::string_view(e->d_name))) break;
  }
  return true;
}

}  // namespace

EntryKind FileMgr_ClassifyType(unsigned char dType, mode_t lstatMode) {
  switch (dType) {
    case DT_DIR: return EntryKind::Dir;
    case DT_REG:
    case DT_LNK: return EntryKind::File;
    case DT_UNKNOWN:
      if (S_ISDIR(lstatMode)) return EntryKind::Dir;
      if (S_ISREG(lstatMode) || S_ISLNK(lstatMode)) return EntryKind::File;
      return EntryKind::Skip;
    default: return EntryKind::Skip;
  }
}

// The unit is chosen on the whole byte count, before rounding: 1048575 bytes are still K and show
// as "1024.00 K". M is the largest unit, so 5 GiB reads "5120.00 M".
std::string FileMgr_SizeText(uint64_t bytes) {
  const float f = static_cast<float>(bytes);
  if (bytes < 1024) return Fmt_Checked("%d B", static_cast<int>(bytes));
  if (bytes < 1048576) return Fmt_Checked("%.2f K", static_cast<double>(f / kKiB));
  return Fmt_Checked("%.2f M", static_cast<double>(f / kMiB));
}

std::string FileMgr_FreeText(uint64_t bytes) {
  const float f = static_cast<float>(bytes);
  if (bytes < 1024) return Fmt_Checked("%d B", static_cast<int>(bytes));
  if (bytes < 1048576) return Fmt_Checked("%.2f KB", static_cast<double>(f / kKiB));
  if (bytes < 1073741824) return Fmt_Checked("%.2f MB", static_cast<double>(f / kMiB));
  return Fmt_Checked("%.2f GB", static_cast<double>(f / kGiB));
}

std::string FileMgr_DateText(std::time_t mtime) {
  std::tm t{};
  // The shift goes in before the break-down so that day, month and year carry over: 20:15 on
  // 2024/03/01 shows as 2024/03/02 04:15.
  Clock_LocalTime(mtime + kShownHourShift, &t);
  return Fmt_Checked("%d/%02d/%02d %02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min);
}

bool FileMgr_IsListedName(std::string_view dir, std::string_view name, bool isDir) {
  if (name.empty() || name.size() > FILE_NAME_MAX) return false;
  // "." and ".nc" are dropped here, while ".." and names that merely begin with two dots pass.
  if (name[0] == '.' && (name.size() < 2 || name[1] != '.')) return false;
  // This also drops ".." in "/", so the list offers no way up from there.
  if (dir == "/" && isDir) return name.starts_with("udisk") || name.starts_with("mnt");
  return true;
}

// Applies no row limit, so the count can exceed what FileMgr_ReadDir returns for the same
// directory.
int FileMgr_CountEntries(const char* dir) {
  int n = 0;
  auto count = [&](const std::string&, std::string_view) {
    ++n;
    return true;
  };
  if (!ForEachListed(dir, EntryKind::Dir, count)) return -1;
  if (!ForEachListed(dir, EntryKind::File, count)) return -1;
  return n;
}

int FileMgr_ReadDir(const char* dir, std::vector<FileEntry>& out, int maxEntries) {
  out.clear();
  for (EntryKind pass : {EntryKind::Dir, EntryKind::File}) {
    // Sorted by name, so the operator finds a program where its name puts
    // it, whatever order the file system keeps.
    std::string host;
    std::vector<std::string> names;
    const bool ok = ForEachListed(dir, pass, [&](const std::string& h, std::string_view name) {
      host = h;
      names.emplace_back(name);
      return true;
    });
    // When only the second pass fails, out already holds the directories, so callers must go by
    // the return value.
    if (!ok) return -1;
    // Byte order alone would put a name starting with "!" before "..". Comparing ".." with itself
    // yields false, as std::sort requires.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return a == ".." ? b != ".." : b != ".." && a < b;  // the way up first
    });
    for (std::string& name : names) {
      // The limit covers both passes together: with maxEntries 10 and 8 directories, 2 rows remain
      // for files.
      if (static_cast<int>(out.size()) >= maxEntries) break;
      FileEntry e;
      e.name = std::move(name);
      e.isDir = pass == EntryKind::Dir ? 1 : 0;
      struct stat st {};
      // Unlike KindOf this follows links, so a link's row shows the size and date of its target; a
      // dangling one shows "0 B" and no date.
      const bool statOk = stat((host + "/" + e.name).c_str(), &st) == 0;
      e.sizeText = e.isDir ? "[DIR]" : FileMgr_SizeText(statOk ? static_cast<uint64_t>(st.st_size) : 0);
      e.dateText = statOk ? FileMgr_DateText(st.st_mtime) : "";
      out.push_back(std::move(e));
    }
  }
  return static_cast<int>(out.size());
}

std::vector<std::string> FileMgr_TooLongNames(const char* dir) {
  std::vector<std::string> out;
  const std::string host = Path_Map(dir);
  if (host.empty()) return out;
  DirHandle d(opendir(host.c_str()));
  if (!d) return out;
  while (const dirent* e = readdir(d.get())) {
    const std::string_view name = e->d_name;
    // KindOf stands last because it may cost an lstat, which is then spent on overlong names only.
    if (name.size() > FILE_NAME_MAX && name[0] != '.' && KindOf(host, *e) != EntryKind::Skip) out.emplace_back(name);
  }
  return out;
}

uint64_t FileMgr_FreeBytes(const char* dir) {
  struct statvfs vfs {};
  const std::string host = Path_Map(dir);
  if (host.empty() || statvfs(host.c_str(), &vfs) != 0) return 0;
  return static_cast<uint64_t>(vfs.f_bavail) * static_cast<uint64_t>(vfs.f_bsize);
}

std::string FileMgr_ParentDir(std::string_view dir) {
  const size_t slash = dir.rfind('/');
  // A top folder is its own parent, so opening ".." there just lists the same folder again.
  if (slash == std::string_view::npos || slash == 0) return std::string(dir);
  return std::string(dir.substr(0, slash));
}

// out is filled even when the result is false; a caller must not use it then.
bool FileMgr_JoinPath(std::string_view dir, std::string_view name, std::string& out) {
  out.assign(dir);
  out += '/';
  out += name;
  return out.size() <= FILE_PATH_MAX;
}

// The result points into path, so the caller's string must outlive it. A path ending in "/" gives
// an empty name.
std::string_view FileMgr_BaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

bool FileMgr_HasControl(std::string_view name) {
  for (char c : name) {
    // Where char is signed, bytes from 0x80 up, as in UTF-8 names, would be negative and pass for
    // control characters without this cast.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return true;
  }
  return false;
}

std::string FileMgr_ShownName(std::string_view name) {
  if (!FileMgr_HasControl(name) && name.find('\\') == std::string_view::npos) return std::string(name);
  std::string out;
  for (char c : name) {
    const auto u = static_cast<unsigned char>(c);
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\\': out += "\\\\"; break;
      default:
        if (u < 0x20 || u == 0x7F)
          out += Fmt_Checked("\\x%02X", static_cast<unsigned>(u));
        else
          out += c;
    }
  }
  return out;
}

bool FileMgr_ScanName(std::string_view line, std::string_view startMark, std::string_view endMark,
                      std::string& name) {
  name.clear();
  if (startMark.empty() || endMark.empty() || line.size() > kScanLineMax) return false;
  const size_t s = line.find(startMark);
  const size_t e = line.find(endMark);
  // Also refuses an empty name. With marks "<" and ">", "<P12>" gives s = 0 and e = 4, so the cut
  // is 3 characters from position 1 and the name "P12.nc". An end mark ahead of the start mark
  // fails the line even if another follows.
  if (s == std::string_view::npos || e == std::string_view::npos || e <= s + startMark.size()) return false;
  const std::string_view cut = line.substr(s + startMark.size(), e - s - startMark.size());
  if (cut.size() > kScanNameMax) return false;
  name = std::string(cut) + ".nc";
  return true;
}
