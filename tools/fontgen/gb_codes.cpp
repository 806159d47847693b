// GB2312 <-> Unicode through glibc iconv (see gb_codes.h).
#include "tools/fontgen/gb_codes.h"

#include <iconv.h>

#include <array>
#include <string>

namespace {

// One conversion descriptor, closed when the call ends.
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~IconvHandle() {
    // iconv_close must not get the -1 that iconv_open returns on failure.
    if (ok()) iconv_close(cd_);
  }
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in`; nothing when any byte does not convert.
  std::optional<std::string> Convert(std::string_view in) {
    // Four bytes per input byte are ample for both directions used here, so the output does not
    // run out of room.
    std::string out(in.size() * 4 + 8, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    // An invalid or cut-off sequence makes iconv return -1, and the partial output is discarded.
    if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<size_t>(-1) || srcLeft != 0) {
      return std::nullopt;
    }
    out.resize(out.size() - dstLeft);
    return out;
  }

 private:
  iconv_t cd_;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::optional<char32_t> Gb_ToUnicode(uint16_t code) {
  // Naming the byte order keeps iconv from writing a byte order mark, so one character is exactly
  // 4 bytes.
  IconvHandle cd("UTF-32LE", "GB2312");
  if (!cd.ok()) return std::nullopt;
  const std::array<char, 2> in{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
  auto out = cd.Convert(std::string_view(in.data(), in.size()));
  if (!out || out->size() != 4) return std::nullopt;
  char32_t u = 0;
  // Starts at the last, most significant byte: 4A 55 00 00 becomes 0x554A.
  for (int i = 3; i >= 0; --i) u = (u << 8) | static_cast<uint8_t>((*out)[i]);
  return u;
}

std::optional<std::vector<uint16_t>> Gb_FromUtf8(std::string_view text) {
  std::string packed;
  for (char c : text) {
    // White space goes before the conversion, as its single bytes would upset the pairing below.
    if (!IsSpace(c)) packed += c;
  }
  IconvHandle cd("GB2312", "UTF-8");
  if (!cd.ok()) return std::nullopt;
  auto out = cd.Convert(packed);
  // An odd length means a single-byte character slipped in; an even number of them is caught by
  // the b1 test.
  if (!out || out->size() % 2 != 0) return std::nullopt;
  std::vector<uint16_t> codes;
  for (size_t i = 0; i < out->size(); i += 2) {
    const auto b1 = static_cast<uint8_t>((*out)[i]);
    const auto b2 = static_cast<uint8_t>((*out)[i + 1]);
    if (b1 < 0x80) return std::nullopt;  // ASCII has no place in a code list
    codes.push_back(static_cast<uint16_t>(b1 << 8 | b2));
  }
  return codes;
}
