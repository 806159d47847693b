// The file manager's listing: which directory entries a storage shows, in
// what order, with which size and date texts, and the path rules that keep a
// cut name or path from naming another file. No window here; the screen shows
// what these return.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "core/machine/machine_state.h"

// Longest name listed (a 200-byte buffer); longer names are not listed, so a
// cut name never names another file.
inline constexpr size_t FILE_NAME_MAX = 199;
// Longest directory or program path (an 80-byte buffer).
inline constexpr size_t FILE_PATH_MAX = PATH_TEXT_SIZE - 1;

struct FileEntry {
  std::string name;      // as the directory gives it
  std::string sizeText;  // "[DIR]" or the size
  std::string dateText;  // modification time
  int isDir = 0;
};

enum class EntryKind { Skip, Dir, File };

// Directories by DT_DIR, files by DT_REG and DT_LNK (a link lists as a file);
// DT_UNKNOWN asks the lstat mode; every other type is not listed.
EntryKind FileMgr_ClassifyType(unsigned char dType, mode_t lstatMode);

// "1023 B", "1.00 K", "1.00 M" (division in single precision).
std::string FileMgr_SizeText(uint64_t bytes);
// Free space: "%d B", "%.2f KB", "%.2f MB", "%.2f GB".
std::string FileMgr_FreeText(uint64_t bytes);
// Local time shifted by 8 hours before it is broken down, so the date moves
// with the hour: "2024/03/02 04:15".
std::string FileMgr_DateText(std::time_t mtime);

// True when a directory entry of dir (a target path) is listed: no name
// starting with one dot (".." is listed), nothing over FILE_NAME_MAX bytes,
// in "/" only "udisk*" and "mnt*" directories and plain files.
bool FileMgr_IsListedName(std::string_view dir, std::string_view name, bool isDir);

// Entries the listing shows, -1 when the directory cannot be opened.
int FileMgr_CountEntries(const char* dir);
// Directories first (".." first among them), then files, each sorted by
// name in byte order; never more than maxEntries, the first ones of that
// order. Returns the number filled, -1 when the directory cannot be
// opened.
int FileMgr_ReadDir(const char* dir, std::vector<FileEntry>& out, int maxEntries);

// The names of dir the listing leaves out for their length alone (over
// FILE_NAME_MAX bytes, not hidden), in directory order.
std::vector<std::string> FileMgr_TooLongNames(const char* dir);

// Available space of the file system holding dir (target path); 0 on error.
uint64_t FileMgr_FreeBytes(const char* dir);

// ".." of a directory: cut at the last "/" unless only the leading one is
// left, so "/local" and "/udisk-sda1" stay.
std::string FileMgr_ParentDir(std::string_view dir);
// dir + "/" + name; false when the result would not fit FILE_PATH_MAX.
bool FileMgr_JoinPath(std::string_view dir, std::string_view name, std::string& out);
// The path after its last "/".
std::string_view FileMgr_BaseName(std::string_view path);
// A name as the list and the messages show it: control characters escaped
// ("\n", "\t", "\r", else "\xNN") and a backslash doubled, so
// "new<newline>line.nc" shows as "new\nline.nc", never cut at the line feed
// nor taken for a name that holds a backslash. Other names unchanged.
std::string FileMgr_ShownName(std::string_view name);
// True when the name holds a control character (below 0x20, or 0x7F).
bool FileMgr_HasControl(std::string_view name);

// The scanned program name: the text between the first start marker and the
// first end marker of the line, plus ".nc". False when a marker is empty or
// missing, the end marker does not lie after the start marker's text, the
// line is over 127 characters or the name over 48.
bool FileMgr_ScanName(std::string_view line, std::string_view startMark, std::string_view endMark,
                      std::string& name);
