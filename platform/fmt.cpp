// Checked formatter (see fmt.h).
#include "platform/fmt.h"

#include <cstring>
#include <vector>

namespace fmt_detail {
namespace {

// Widths and precisions above this are refused: with it, the longest
// conversion ("%f" of 1e308 at the largest precision) still fits kBufSize.
constexpr int kMaxField = 255;
constexpr size_t kBufSize = 1024;

struct Spec {
  size_t begin, end;  // the conversion's text, '%' .. conversion letter
  std::string flags;  // flags, width and precision, without length modifiers
  char conv;
};

// Reads a run of digits into flags; false when its value exceeds kMaxField
// (a 10-digit precision would make snprintf run for minutes).
bool TakeNumber(std::string_view f, size_t& i, std::string& flags) {
  int value = 0;
  while (i < f.size() && f[i] >= '0' && f[i] <= '9') {
    value = value * 10 + (f[i] - '0');
    if (value > kMaxField) return false;
    flags += f[i++];
  }
  return true;
}

// Parses the text into conversions; false when one is not of the accepted
// form ('*' widths, %n, unknown letters, a trailing '%', a width or precision
// above kMaxField).
bool Parse(std::string_view f, std::vector<Spec>& specs) {
  for (size_t i = 0; i < f.size(); ++i) {
    if (f[i] != '%') continue;
    size_t start = i++;
    if (i < f.size() && f[i] == '%') continue;
    std::string flags;
    while (i < f.size() && std::strchr("-+ #0", f[i])) flags += f[i++];
    if (!TakeNumber(f, i, flags)) return false;
    if (i < f.size() && f[i] == '.') {
      flags += f[i++];
      if (!TakeNumber(f, i, flags)) return false;
    }
    while (i < f.size() && std::strchr("hlLqjzt", f[i])) ++i;  // length: we supply our own
    if (i >= f.size()) return false;
    char c = f[i];
    if (!std::strchr("diuxXocfFeEgGaAs", c)) return false;
    specs.push_back(Spec{start, i + 1, flags, c});
  }
  return true;
}

ArgKind KindOf(char c) {
  if (std::strchr("diuxXoc", c)) return ArgKind::Int;
  if (c == 's') return ArgKind::Text;
  return ArgKind::Real;
}

bool Check(std::string_view f, const Arg* args, size_t count, std::vector<Spec>& specs) {
  if (!Parse(f, specs)) return false;
  if (specs.size() != count) return false;
  for (size_t k = 0; k < count; ++k)
    if (KindOf(specs[k].conv) != args[k].kind) return false;
  return true;
}

void AppendLiteral(std::string& out, std::string_view piece) {
  for (size_t i = 0; i < piece.size(); ++i) {
    out += piece[i];
    if (piece[i] == '%' && i + 1 < piece.size() && piece[i + 1] == '%') ++i;
  }
}

}  // namespace

bool Matches(std::string_view fmt, const Arg* args, size_t count) {
  std::vector<Spec> specs;
  return Check(fmt, args, count, specs);
}

std::string Format(std::string_view fmt, const Arg* args, size_t count) {
  std::vector<Spec> specs;
  if (!Check(fmt, args, count, specs)) return std::string(fmt);
  std::string out;
  size_t pos = 0;
  for (size_t k = 0; k < specs.size(); ++k) {
    AppendLiteral(out, fmt.substr(pos, specs[k].begin - pos));
    std::string one = "%" + specs[k].flags;
    char buf[kBufSize];
    const Arg& a = args[k];
    int n = 0;
    switch (a.kind) {
      case ArgKind::Int:
        one += "ll";
        one += specs[k].conv;
        n = std::snprintf(buf, sizeof buf, one.c_str(), a.i);
        break;
      case ArgKind::Real:
        one += specs[k].conv;
        n = std::snprintf(buf, sizeof buf, one.c_str(), a.d);
        break;
      case ArgKind::Text:
        one += 's';
        n = std::snprintf(buf, sizeof buf, one.c_str(), a.s);
        if (n >= static_cast<int>(sizeof buf)) {
          // Long texts: no width or precision in our texts needs the bound.
          out += a.s;
          n = -1;
        }
        break;
    }
    if (n > 0) out.append(buf, std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
    pos = specs[k].end;
  }
  AppendLiteral(out, fmt.substr(pos));
  return out;
}

}  // namespace fmt_detail
