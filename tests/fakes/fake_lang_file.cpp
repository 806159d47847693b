// Recording fake of the language-file loader's section sink.
#include "tests/fakes/fake_lang_file.h"
#include "tests/fakes/call_log.h"
#include "interp/parse/lang_file.h"

// Collects section directives in call order in a list of their own, copying each text out of its
// view, while the startup load only goes to the shared call log and answers 0.
std::vector<LangCall> gLangCalls;

void Lang_SectionDirective(LangDirective directive, double number, std::string_view text) {
  gLangCalls.push_back(LangCall{directive, number, std::string(text)});
}

int Lang_LoadStartupFiles(std::array<LangFileLoad, 2>*) {
  FakeCalls_Record("Lang_LoadStartupFiles");
  return 0;
}
