// Installs the board's NAND contents from the repository's data folder into
// a sandbox's NAND folder: installation files (programs, language files,
// macros, the teach instruction pictures of tools/teach_pictures.h) are
// refreshed at every install, the operator's files (settings,
// coordinates, network settings, work list, history, MDI lines,
// breakpoints) are never overwritten, and the setting and coordinate files
// are made from params.txt when missing. Used by mknand --install (./run)
// and the batch runner.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A NAND's data is a few hundred files of a few MB; a folder beyond these
// is some other folder named by mistake.
inline constexpr size_t NAND_DATA_MAX_ENTRIES = 10000;
inline constexpr uintmax_t NAND_DATA_MAX_BYTES = uintmax_t{256} << 20;

// "" when the folder is a data folder: a folder holding params.txt as a
// regular file, whose every entry below is a folder or a regular file (a
// link is never followed, a FIFO, device or socket never opened) within
// the limits above; else one line saying why not. Reads only folder
// entries.
std::string Nand_CheckDataFolder(const std::string& dataFolder);
// Checks the data folder whole first (a wrong one installs nothing), then
// copies it. Lines printed for what could not be installed (also added to
// *problems when given); the rest is installed. False when the data folder
// is refused or the parameter table is bad. Never throws: every file
// system error is a line.
bool Nand_Install(const std::string& dataFolder, const std::string& nandFolder,
                  std::vector<std::string>* problems = nullptr);
