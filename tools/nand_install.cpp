// NAND installation from the data folder (see nand_install.h).
#include "tools/nand_install.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "platform/files.h"
#include "tools/nand_table.h"
#include "tools/teach_pictures.h"

namespace fs = std::filesystem;

namespace {

// Operator data: what the machine's user changes. Installed once, then kept.
bool IsOperatorFile(const std::string& name) {
  return name == "setting" || name == ".setting" || name == "coordinate" || name == "network.conf" ||
         name == "listworking" || name == "processing" || name == "processing1" || name == "mdiblock" ||
         name.rfind(".break", 0) == 0;
}

// Not installed: the table the setting files are made from, and notes.
bool IsSourceOnly(const std::string& name) { return name == "params.txt" || name == "README.md"; }

// The files made from params.txt: all there, or the table is (re)installed.
bool TableInstalled(const fs::path& nand) {
  std::error_code ec;
  for (const char* name : {"coordinate", ".setting", "setting"})
    if (!fs::exists(fs::symlink_status(nand / name, ec))) return false;
  return true;
}

// Copies a file as a whole-file write: a launcher killed in the copy leaves
// the old file or none, never a torn one that an operator's file, copied
// only once, would keep. "" or why not.
std::string CopyWhole(const fs::path& from, const fs::path& to) {
  std::ifstream in(from, std::ios::binary);
  if (!in.is_open()) return "cannot be read";
  const std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (in.bad()) return "cannot be read";
  std::error_code ec;
  const auto perms = static_cast<unsigned>(fs::status(from, ec).permissions() & fs::perms::mask);
  if (ec) return ec.message();
  if (!File_WriteWholeMode(to.string(), bytes.data(), bytes.size(), perms)) return std::strerror(errno);
  return {};
}

// One line of what could not be installed.
void Problem(std::vector<std::string>* problems, const std::string& line) {
  std::printf("install: %s\n", line.c_str());
  if (problems != nullptr) problems->push_back(line);
}

const char* KindOf(fs::file_type type) {
  switch (type) {
    case fs::file_type::symlink: return "a link";
    case fs::file_type::fifo: return "a FIFO";
    case fs::file_type::socket: return "a socket";
    case fs::file_type::block:
    case fs::file_type::character: return "a device";
    default: return "no regular file";
  }
}

// One entry of the data folder: its path, where it goes below the NAND
// folder, and whether it is a folder.
struct DataEntry {
  fs::path from;
  fs::path rel;
  bool folder = false;
};

// Every entry below the data folder, links never followed (a link could
// take the copy anywhere on the host); "" or why the folder is no data
// folder. Nothing is read but the folder entries.
std::string WalkDataFolder(const fs::path& from, std::vector<DataEntry>& entries) {
  std::error_code ec;
  uintmax_t bytes = 0;
  fs::recursive_directory_iterator it(from, fs::directory_options::none, ec);
  if (ec) return "cannot be listed (" + ec.message() + ")";
  for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const fs::path path = it->path();
    const fs::file_status st = it->symlink_status(ec);
    if (ec) return "cannot look at " + path.string() + " (" + ec.message() + ")";
    const fs::path rel = path.lexically_relative(from);
    if (fs::is_directory(st)) {
      entries.push_back({path, rel, true});
      continue;
    }
    if (!fs::is_regular_file(st)) return path.string() + " is " + KindOf(st.type()) + ", not a file";
    const uintmax_t size = it->file_size(ec);
    if (ec) return "cannot look at " + path.string() + " (" + ec.message() + ")";
    bytes += size;
    entries.push_back({path, rel, false});
    if (entries.size() > NAND_DATA_MAX_ENTRIES || bytes > NAND_DATA_MAX_BYTES)
      return "more than " + std::to_string(NAND_DATA_MAX_ENTRIES) + " entries or " +
             std::to_string(NAND_DATA_MAX_BYTES >> 20) + " MB: no NAND's data";
  }
  if (ec) return "cannot be listed (" + ec.message() + ")";
  return {};
}

}  // namespace

namespace {

std::string CheckDataFolder(const fs::path& from, std::vector<DataEntry>& entries) {
  std::error_code ec;
  if (!fs::is_directory(from, ec)) return "no data folder " + from.string();
  const fs::file_status params = fs::symlink_status(from / "params.txt", ec);
  if (!fs::is_regular_file(params))
    return from.string() + " holds no params.txt (the machine's parameter table): no data folder";
  const std::string why = WalkDataFolder(from, entries);
  return why.empty() ? why : from.string() + ": " + why;
}

}  // namespace

std::string Nand_CheckDataFolder(const std::string& dataFolder) {
  std::vector<DataEntry> entries;
  return CheckDataFolder(dataFolder, entries);
}

bool Nand_Install(const std::string& dataFolder, const std::string& nandFolder, std::vector<std::string>* problems) {
  const fs::path from = dataFolder, nand = nandFolder;
  std::error_code ec;
  std::vector<DataEntry> entries;
  // The whole folder is looked at before the first copy: a wrong --data
  // (the host's root, /etc) copies nothing at all.
  if (const std::string why = CheckDataFolder(from, entries); !why.empty()) {
    Problem(problems, why);
    return false;
  }
  for (const DataEntry& e : entries) {
    const fs::path dst = nand / e.rel;
    if (e.folder) {
      fs::create_directories(dst, ec);
      if (ec) Problem(problems, "cannot make " + e.rel.string() + " (" + ec.message() + ")");
      continue;
    }
    const std::string name = e.rel.filename().string();
    if (IsSourceOnly(name)) continue;
    fs::create_directories(dst.parent_path(), ec);
    const bool there = fs::exists(fs::symlink_status(dst, ec));
    if (there && IsOperatorFile(name)) continue;
    // A link or folder at the destination is not written through.
    if (there && !fs::is_regular_file(fs::symlink_status(dst, ec))) {
      Problem(problems, "cannot copy " + e.rel.string() + " (something else is in the way)");
      continue;
    }
    if (const std::string why = CopyWhole(e.from, dst); !why.empty())
      Problem(problems, "cannot copy " + e.rel.string() + " (" + why + ")");
  }
  TeachPictures_Write(nand.string());  // drawn, not kept in the data folder
  if (TableInstalled(nand)) return true;
  std::ifstream in(from / "params.txt", std::ios::binary);
  if (!in.is_open()) {
    Problem(problems, "parameter table not written: no " + (from / "params.txt").string());
    return false;
  }
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  NandTable table;
  std::string error;
  // Only what is missing: an operator's own setting is kept, and a table
  // whose install was cut off (the launcher killed in it) is completed.
  if (!NandTable_Parse(text, table, error) || !NandTable_WriteFiles(table, nand.string(), true)) {
    Problem(problems, "parameter table not written: " + (error.empty() ? std::string("cannot write the files") : error));
    return false;
  }
  return true;
}
