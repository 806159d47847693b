// The readable parameter defaults table (data/nand/params.txt) and the two
// binary files made from it: "setting" (values 0..999, 8 bytes at 8n) and
// "coordinate" (values 300..344). Used by the host tool mknand.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct NandTable {
  std::array<double, 1000> values{};  // parameters not listed are 0
  std::array<bool, 1000> listed{};
};

// One line per parameter: "<number> <value> [# comment]"; blank lines and
// lines starting with '#' are skipped. A number outside 0..999, a repeated
// number, a value that is not a finite number or extra words are errors:
// false with "line N: ..." in error.
bool NandTable_Parse(std::string_view text, NandTable& out, std::string& error);

std::vector<uint8_t> NandTable_SettingBytes(const NandTable& t);     // 8000 bytes
std::vector<uint8_t> NandTable_CoordinateBytes(const NandTable& t);  // 360 bytes

// Writes "coordinate", ".setting" (the factory copy the parameter screen can
// import) and "setting" into dir, each whole; onlyMissing: only those not
// there (an operator's own are kept). False on the first failed write.
bool NandTable_WriteFiles(const NandTable& t, const std::string& dir, bool onlyMissing = false);
