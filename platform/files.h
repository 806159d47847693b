// Stored files: whole-file rewrites that never leave a half-written file, and
// in-place patches of fixed-size entries. Paths are target paths; they are
// mapped through Path_Map here. Every write ends with Sys_Sync().
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Writes the data to a new temporary file beside the target
// (".<name>.cnctmp.XXXXXX", created exclusively, never through a link),
// flushes it to the disk and renames it over the target; a link at the
// target's name is replaced, not written through. On any failure the old
// file is left as it was, the temporary file removed and false returned,
// errno telling why (ENOSPC for a full disk).
// Other files beside the target (an operator's "<name>.tmp") are never touched.
bool File_WriteWhole(std::string_view targetPath, const void* data, size_t size);
// The same with the file's permission bits (0600 for a file that holds a
// secret): the temporary file has them from its creation on, so the secret
// is never readable by others, not even for a moment.
bool File_WriteWholeMode(std::string_view targetPath, const void* data, size_t size, unsigned mode);

// True for a name this writer (or File_Copy) gives its temporary files.
bool File_IsWriterTemp(std::string_view name);
// Where the random part of the temporary names comes from (nullptr: the
// writer's own mix of clock, process and counter). Lets a test plant a file
// or a link at the very name the next write will try.
void File_SetTempNameSource(uint64_t (*source)());
// Removes the temporary files a killed writer left in the folder and its
// subfolders (eight levels, links not entered), and nothing else: start-up.
// The number removed.
int File_RemoveLeftovers(std::string_view targetDir);

// Overwrites size bytes at offset of an existing file ("r+"): the entry
// patches of the setting and coordinate files. False when the file cannot
// be opened or written (a missing file is not created).
bool File_PatchAt(std::string_view targetPath, long offset, const void* data, size_t size);

// ---- reading files that come from outside ---------------------------------
// Every file an operator, a USB disk, the share or a stored name can put in
// front of the controller is opened here. The open never blocks (a FIFO
// without a writer, a device) and never follows a link at the name; fstat
// of what was opened then decides: only a regular file is read, anything
// else is closed unread. Any thread; never blocks on what stands at the name.
enum FileOpenFault {
  FILE_OPEN_OK = 0,
  FILE_OPEN_MISSING,  // nothing at the name, or it cannot be opened
  FILE_OPEN_REFUSED,  // a link, folder, FIFO, device or socket
};
// A descriptor for reading (blocking reads from here on, close-on-exec),
// or -1 with the fault. A refused file is reported once through the
// refusal hook.
int File_OpenRegular(std::string_view targetPath, FileOpenFault* fault = nullptr);
// Whether the file opens so (a program chosen, a file looked for): the
// descriptor is closed at once.
bool File_CanRead(std::string_view targetPath, FileOpenFault* fault = nullptr);
// The same as a stdio stream for reading; nullptr on failure.
std::FILE* File_OpenRegularStream(std::string_view targetPath, FileOpenFault* fault = nullptr);
// Start-up sets the call that names a refused file to the operator (a ring
// line): the path and what stands there ("a link", "a folder", "a FIFO",
// "a socket", "a device"); none: the refusal is printed. Called on the
// opening thread.
void File_SetRefusalHook(void (*refused)(const char* targetPath, const char* why));

// Reads at most maxBytes of a regular file (File_OpenRegular). False when it
// cannot be opened or is no regular file (fault says which).
bool File_ReadAll(std::string_view targetPath, std::vector<uint8_t>& out, size_t maxBytes = SIZE_MAX,
                  FileOpenFault* fault = nullptr);

// "<path> (<reason>)" of a failed write, as a failure box names it.
std::string File_WithReason(std::string_view targetPath, int err);

bool File_Exists(std::string_view targetPath);         // any kind of file
bool File_IsRegular(std::string_view targetPath);      // regular file only (a link is followed)
bool File_IsLink(std::string_view targetPath);         // the name itself is a symbolic link

// Copies between storages. Only folders and regular files are copied: a
// link, or a device, FIFO or socket, anywhere in the source refuses the whole
// copy before anything is written, and so does a link at a destination name.
// Every file is written under a temporary name beside its destination and
// flushed; once all are whole they are renamed over their names. A failure
// before that removes the temporary files and the folders the copy made, so
// the destination is left as it was.
enum FileCopyFault {
  FILE_COPY_OK = 0,
  FILE_COPY_LINK,   // where: the link or special file
  FILE_COPY_READ,   // where: the source entry that could not be read
  FILE_COPY_WRITE,  // where: the destination entry that could not be written
};
struct FileCopyResult {
  int fault = FILE_COPY_OK;
  std::string where;  // target path of the entry concerned
  int err = 0;        // why a read or write failed (errno), 0 for a link
};
// src is a file or a folder; dst is the name it gets (a folder is merged
// into an existing one, files of the same name replaced). With freshRoot,
// dst must not exist yet.
FileCopyResult File_Copy(std::string_view src, std::string_view dst, bool freshRoot = false);
