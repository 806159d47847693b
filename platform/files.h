// Stored files: whole-file rewrites that never leave a half-written file, and
// in-place patches of fixed-size entries. Paths are target paths; they are
// mapped through Path_Map here. Every write ends with Sys_Sync().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Writes the data to a new temporary file beside the target
// (".<name>.cnctmp.XXXXXX", created exclusively, never through a link),
// flushes it to the disk and renames it over the target; a link at the
// target's name is replaced, not written through. On any failure the old
// file is left as it was, the temporary file removed and false returned.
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

// Reads at most maxBytes of the file. False when it cannot be opened.
bool File_ReadAll(std::string_view targetPath, std::vector<uint8_t>& out, size_t maxBytes = SIZE_MAX);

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
};
// src is a file or a folder; dst is the name it gets (a folder is merged
// into an existing one, files of the same name replaced). With freshRoot,
// dst must not exist yet.
FileCopyResult File_Copy(std::string_view src, std::string_view dst, bool freshRoot = false);
