// GB2312 double-byte codes of the kit's text encoding and Unicode, through
// glibc iconv: which character a font code shows and which code a text
// character gets.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

// The Unicode character of a double-byte code (b1 * 256 + b2), or nothing
// when GB2312 assigns no character to it.
std::optional<char32_t> Gb_ToUnicode(uint16_t code);

// The double-byte codes of a UTF-8 text's characters, in order; white space
// is skipped. Nothing when a character has no GB2312 code or the text is not
// UTF-8.
std::optional<std::vector<uint16_t>> Gb_FromUtf8(std::string_view text);
