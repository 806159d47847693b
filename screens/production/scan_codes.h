// Program names from scanned codes: a line of the code reader names a
// program between two marker texts; it becomes the current program, or the
// path of the focused quick-run slot.
#pragma once

#include <string>
#include <string_view>

// The program path a scanned line names: the file manager's scanned name
// (between the first start marker, language text 827, and the first end
// marker, 828, plus ".nc") under the storage of parameter 279. False, path
// empty, when the line names nothing, the name is unsafe, the storage is
// unknown or absent, or the path would not fit the program path: refused,
// never cut. (The handlers are declared with the screen's other sub-state
// handlers in main_screen.h.)
bool Scan_ProgramPath(std::string_view line, std::string& path);
