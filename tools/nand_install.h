// Installs the board's NAND contents from the repository's data folder into
// a sandbox's NAND folder: installation files (programs, language files,
// macros, the teach instruction pictures of tools/teach_pictures.h) are
// refreshed at every install, the operator's files (settings,
// coordinates, network settings, work list, history, MDI lines,
// breakpoints) are never overwritten, and the setting and coordinate files
// are made from params.txt when missing. Used by mknand --install (./run)
// and the batch runner.
#pragma once

#include <string>
#include <vector>

// Lines printed for what could not be installed (also added to *problems
// when given); the rest is installed. False when the data folder is missing
// or the parameter table is bad.
bool Nand_Install(const std::string& dataFolder, const std::string& nandFolder,
                  std::vector<std::string>* problems = nullptr);
