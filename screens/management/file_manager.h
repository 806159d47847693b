// The file manager (screen 1): the storage and directory it shows, which the
// USB check changes when the disks change.
#pragma once

#include <atomic>

#include "core/machine/machine_state.h"

// Storage kinds, numbered like the storage of a program path
// (GcProg_PathStorage: 0 "/local", 1 USB disk, 2 "/share").
enum StorageKind : int { STORAGE_LOCAL = 0, STORAGE_USB = 1, STORAGE_SHARE = 2 };

// GUI thread only.
extern std::atomic<int> gStorage;
extern char gCurrentDir[PATH_TEXT_SIZE];
