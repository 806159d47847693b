// Parameter defaults table parser and file writer (see nand_table.h).
#include "tools/nand_table.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "platform/files.h"

namespace {

// Carriage return counts as blank, so a table saved with CRLF line ends parses the same. Text of
// blanks alone gives an empty view.
std::string_view Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t\r");
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

// Splits off the next blank-separated word.
std::string_view NextWord(std::string_view& s) {
  // Trimming first means a word is empty only when nothing but blanks is left; ParseLine then
  // refuses the missing number or value.
  s = Trim(s);
  size_t end = s.find_first_of(" \t");
  std::string_view w = s.substr(0, end);
  s = end == std::string_view::npos ? std::string_view{} : s.substr(end);
  return w;
}

// Stores a parameter only after every check has passed, so a refused line leaves `out` as it was.
bool ParseLine(std::string_view line, NandTable& out, std::string& why) {
  std::string_view rest = line;
  std::string_view numText = NextWord(rest);
  std::string_view valueText = NextWord(rest);
  if (!Trim(rest).empty()) {
    why = "extra text after the value";
    return false;
  }
  int n = -1;
  auto [np, nerr] = std::from_chars(numText.data(), numText.data() + numText.size(), n);
  // The end pointer must reach the end of the word: "12.5" parses as 12 but stops at the point and
  // is refused.
  if (nerr != std::errc{} || np != numText.data() + numText.size() || n < 0 || n > 999) {
    why = "parameter number must be 0..999";
    return false;
  }
  double v = 0;
  auto [vp, verr] = std::from_chars(valueText.data(), valueText.data() + valueText.size(), v);
  // from_chars also accepts "inf" and "nan", which the isfinite test turns away.
  if (valueText.empty() || verr != std::errc{} || vp != valueText.data() + valueText.size() || !std::isfinite(v)) {
    why = "value must be a finite number";
    return false;
  }
  if (out.listed[static_cast<size_t>(n)]) {
    why = "parameter " + std::to_string(n) + " listed twice";
    return false;
  }
  out.values[static_cast<size_t>(n)] = v;
  out.listed[static_cast<size_t>(n)] = true;
  return true;
}

// Copies doubles in the host's own byte order, 8 bytes each from offset 0: with first = 300,
// parameter 302 lands at byte 16.
std::vector<uint8_t> Pack(const NandTable& t, int first, int count) {
  std::vector<uint8_t> out(static_cast<size_t>(count) * 8);
  for (int i = 0; i < count; ++i) std::memcpy(&out[static_cast<size_t>(i) * 8], &t.values[static_cast<size_t>(first + i)], 8);
  return out;
}

}  // namespace

// On failure `out` keeps the lines read before the bad one. On success `error` is left untouched,
// and Nand_Install relies on that to tell a failed write from a bad table.
bool NandTable_Parse(std::string_view text, NandTable& out, std::string& error) {
  out = NandTable{};
  int lineNo = 0;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view{} : text.substr(nl + 1);
    // Counted before blank and comment lines are skipped, so the number matches the line in an
    // editor.
    ++lineNo;
    size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);
    if (Trim(line).empty()) continue;
    std::string why;
    if (!ParseLine(line, out, why)) {
      error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    }
  }
  return true;
}

std::vector<uint8_t> NandTable_SettingBytes(const NandTable& t) { return Pack(t, 0, 1000); }

std::vector<uint8_t> NandTable_CoordinateBytes(const NandTable& t) { return Pack(t, 300, 45); }

bool NandTable_WriteFiles(const NandTable& t, const std::string& dir, bool onlyMissing) {
  const std::vector<uint8_t> setting = NandTable_SettingBytes(t);
  const std::vector<uint8_t> coord = NandTable_CoordinateBytes(t);
  // "setting" last: an install cut off between two writes leaves it out, so
  // the next install sees the table unfinished and writes what is missing.
  const struct {
    const char* name;
    const std::vector<uint8_t>& bytes;
  } files[] = {{"/coordinate", coord}, {"/.setting", setting}, {"/setting", setting}};
  for (const auto& f : files) {
    const std::string path = dir + f.name;
    if (onlyMissing && File_Exists(path)) continue;
    // Files already written stay after a failure; a later onlyMissing call fills in the rest.
    if (!File_WriteWhole(path, f.bytes.data(), f.bytes.size())) return false;
  }
  return true;
}
