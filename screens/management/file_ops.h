// File operations and storages of the file manager: copy and paste, a new
// program, rename, delete, sending to the other storage, importing a USB
// disk's "NC" folder, emptying the local program folder and the storage
// switch with the share's mount. Every outside name reaches the shell as one
// quoted argument; "." and ".." are never operated on. GUI thread.
#pragma once

#include <string>
#include <string_view>

#include "core/machine/text_numbers.h"  // the failure texts (TEXT_COPY_FAILED ..)

// Clipboard: the remembered entry and its directory ("" = nothing); copy
// and send fill it, paste empties it.
const std::string& FileOps_ClipName();
void FileOps_SetClip(std::string_view name, std::string_view dir);

// A name usable inside a directory: not empty, not "." or "..", no "/", no
// control character, at most 199 bytes.
bool FileOps_IsPlainName(std::string_view name);
// The name a paste into the same directory gets: "-cp" before the last "."
// or appended. False when the result would be over 119 bytes.
bool FileOps_PasteName(std::string_view name, std::string& out);
// Smallest free "<dir>/new-<n>.nc"; false when none fits a program path.
bool FileOps_NewFileName(std::string_view dir, std::string& path);
// Copies a file or folder between storages with File_Copy (links refused,
// the destination left as it was on failure); a failure is reported with the
// entry concerned: TEXT_LINK_REFUSED for a link or special file, failText
// otherwise. True when copied.
bool FileOps_Copy(int failText, std::string_view src, std::string_view dst, bool freshRoot = false);
// Shows the failure text with the name in its box and logs both (kind 1).
void FileOps_ReportFailure(int textNo, std::string_view name);
// The message-list line of an outside file the opener refused (text 665,
// the name shown escaped, what stands there, alarm-marked): start-up's
// refusal hook. Before the language files are loaded (the setting file, a
// language file itself) the text is the built-in English one. Any thread.
void FileOps_NameRefused(const char* path, const char* why);
// Opens the file as the program or into the editor would: true when it is
// a regular file that opens. A link, folder, FIFO or device is refused in a
// box naming it (the opener has logged it), never opened, so nothing waits
// for a writer.
bool FileOps_CheckReadable(std::string_view path);

// Operations on the selected row and the current directory; all do nothing while the
// machine is busy. Copy and send refuse a name whose path would pass 79
// characters (674 and the name), paste and send refuse to copy a file onto
// a folder of its name (675); delete and rename take any listed name.
void FileMgr_Copy();
void FileMgr_Paste();
void FileMgr_NewFile();
// Renames the selected row to text inside the current directory; refuses a name that
// is not plain or already exists. True when renamed.
bool FileMgr_RenameTo(std::string_view text);
void FileMgr_Delete();
void FileMgr_SendToOtherStorage();
// Copies the first USB disk's "NC" folder into the local folder (956 without
// a disk, 841 after a successful copy).
void FileMgr_ImportUsbNc();
// Asks 846, then empties the local root (which must be a configured folder other
// than "/"), keeping the folder itself. True only when it was emptied; while
// the machine is busy it shows 673 and empties nothing.
bool FileMgr_ClearLocal();

// Storage switch.
void FileMgr_UseLocal(int pick);
void FileMgr_UseUsb();
void FileMgr_UseShare();
void FileMgr_StorageToggle();
