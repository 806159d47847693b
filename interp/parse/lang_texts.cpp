// The language text table (see lang_texts.h).
#include "interp/parse/lang_texts.h"

#include <cstddef>

std::array<LangText, LANG_TEXT_COUNT> gLangTexts{};

const char* Lang_Text(int n) {
  if (n < 0 || n >= LANG_TEXT_COUNT) return "";
  const char* t = gLangTexts[static_cast<std::size_t>(n)].text;
  return t ? t : "";
}
