// Stored files: whole-file rewrites that never leave a half-written file, and
// in-place patches of fixed-size entries. Paths are target paths; they are
// mapped through Path_Map here. Every write ends with Sys_Sync().
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Writes the data to "<path>.tmp", flushes it to the disk and renames it over
// the file. On any failure the old file is left as it was and false returned.
bool File_WriteWhole(std::string_view targetPath, const void* data, size_t size);
// The same with the file's permission bits (0600 for a file that holds a
// secret): the temporary file has them from its creation on, so the secret
// is never readable by others, not even for a moment.
bool File_WriteWholeMode(std::string_view targetPath, const void* data, size_t size, unsigned mode);

// Overwrites size bytes at offset of an existing file ("r+"): the entry
// patches of the setting and coordinate files. False when the file cannot
// be opened or written (a missing file is not created).
bool File_PatchAt(std::string_view targetPath, long offset, const void* data, size_t size);

// Reads at most maxBytes of the file. False when it cannot be opened.
bool File_ReadAll(std::string_view targetPath, std::vector<uint8_t>& out, size_t maxBytes = SIZE_MAX);

bool File_Exists(std::string_view targetPath);         // any kind of file
bool File_IsRegular(std::string_view targetPath);      // regular file only
