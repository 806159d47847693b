// The language text table: every text the operator sees is chosen by number
// from gLangTexts, and entries 1000..1499 are the coded messages (code, class,
// text) that the alarm reporter looks up. The language-file loader fills it
// at start-up; afterwards it is only read.
#pragma once

#include <array>
#include <cstdint>

inline constexpr int LANG_TEXT_COUNT = 1500;
inline constexpr int LANG_MESSAGE_FIRST = 1000;  // coded messages: 1000..1499

struct LangText {
  int32_t value = 0;      // message code (entries 1000..1499)
  int32_t type = 0;       // message class: 1 stops the machine, 0 ignored, others logged
  char* text = nullptr;   // owned by the loader, never freed; null when none given
};
// 12 bytes on the 32-bit board; the pointer makes it wider here and it is
// never stored raw.
static_assert(sizeof(void*) != 4 || sizeof(LangText) == 12);

extern std::array<LangText, LANG_TEXT_COUNT> gLangTexts;

// Text of entry n, "" for a null text or n outside 0..1499. Never null.
const char* Lang_Text(int n);
