// Target paths ("/mnt/nand1-1/setting", "/dev/motion", ...) mapped to where
// this build keeps them. The board build maps a path to itself; the host build
// puts every absolute path under one sandbox root, so nothing outside it is
// ever read or written. All code builds absolute paths through Path_Map.
#pragma once

#include <string>
#include <string_view>

// Root of the sandbox ("" on the board). Set once by the host start-up, and by
// test fixtures before they touch any file.
void Path_SetRoot(std::string root);
const std::string& Path_Root();

// Maps an absolute target path into the sandbox; relative paths are returned
// unchanged (they are relative to the working folder, which the host start-up
// sets to the sandbox's "/mnt/nand1-1" as the watchdog does on the board).
// Host build: "." and ".." are resolved lexically first, and a path whose
// ".." would climb above "/" (or above the working folder) is refused with
// one printed line and "" returned, which no file operation accepts. Stored
// paths (breakpoints, EEPROM, mount names) cannot leave the sandbox this way.
std::string Path_Map(std::string_view targetPath);

// Inverse of Path_Map for paths that came from the file system (a directory
// scan, a mount table) and must be shown or stored as target paths.
std::string Path_Unmap(std::string_view hostPath);

// Creates the sandbox's standard folders (mnt/nand1-1, local, share, dev,
// dev/input, etc, proc, sys/class/net/..., sim for the simulated card's
// panel FIFO, and the folders start-up copies the system files into).
// Returns false on failure.
bool Path_PrepareSandbox();

// True when an operator's name (typed or scanned, used inside a folder) is
// safe to join to a path: not empty, no ".." part, no leading '/', no control
// character (below 0x20 or 0x7F). The C string form stops at its terminator.
bool Path_IsSafeName(std::string_view name);
