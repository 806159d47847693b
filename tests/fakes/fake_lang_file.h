// Recording fake of the language-file loader (fake_lang_file.cpp): every
// directive the scanner hands over, in order.
#pragma once

#include <string>
#include <vector>

#include "interp/parse/lang_file.h"

struct LangCall {
  LangDirective directive;
  double number;
  std::string text;
};

extern std::vector<LangCall> gLangCalls;
