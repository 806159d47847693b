// Language files: the section state behind the scanner's sink, which turns
// the directives of "&&" (parameter records) and "$$" (interface texts and
// coded messages) into gParamTable and gLangTexts entries, and the loader
// that runs the scanner over one file.
//
// Numbers outside the tables never index them: "#n" beyond 1499 in "&&", or
// a "$$" slot n + c beyond 1499, makes every directive up to the next "#n"
// change nothing.
#include "interp/parse/lang_file.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>

#include "core/machine/param_table.h"
#include "interp/parse/lang_texts.h"
#include "interp/parse/scanner.h"
#include "platform/convert.h"

namespace {

constexpr int32_t LAST_ENTRY = LANG_TEXT_COUNT - 1;  // 1499
constexpr int32_t MESSAGE_SLOTS = LANG_TEXT_COUNT - LANG_MESSAGE_FIRST;  // 500
constexpr size_t OPTION_KEEP = PARAM_OPTION_SIZE - 1;                     // 19

// Section state. One selection serves both sections, so a directive before
// any "#n" applies to the number selected last, also by an earlier file.
struct SectionState {
  int32_t selected = 0;
  bool inTable = true;  // false: the last "#n" lay beyond the tables
  int32_t target = LANG_TARGET_NONE;
  int32_t messageCounter = 0;
  int textsStored = 0;  // texts the current load kept (its damage check)
};

SectionState sState;

// Exactly-integral section numbers (digits) beyond int32 saturate, which
// lands them beyond the tables as well.
int32_t Whole(double number) { return Conv_TruncI32(number, 0); }

ParamRecord* SelectedRecord() {
  if (!sState.inTable) return nullptr;
  return &gParamTable[static_cast<size_t>(sState.selected)];
}

// Coded-message fields exist for entries 1000..1499 only.
LangText* SelectedMessage() {
  if (!sState.inTable || sState.selected < LANG_MESSAGE_FIRST) return nullptr;
  return &gLangTexts[static_cast<size_t>(sState.selected)];
}

// Replaces an owned text with a fresh copy of at most LANG_TEXT_KEEP
// characters; when memory runs out the old text stays.
void StoreText(char*& slot, std::string_view text) {
  size_t n = std::min(text.size(), static_cast<size_t>(LANG_TEXT_KEEP));
  char* copy = new (std::nothrow) char[n + 1];
  if (copy == nullptr) return;
  std::memcpy(copy, text.data(), n);
  copy[n] = '\0';
  delete[] slot;
  slot = copy;
}

void StoreOption(ParamRecord& r, int32_t k, std::string_view text) {
  size_t n = std::min(text.size(), OPTION_KEEP);
  char* label = r.options[k];
  std::memcpy(label, text.data(), n);
  std::memset(label + n, 0, PARAM_OPTION_SIZE - n);
}

void StoreParamText(std::string_view text) {
  ParamRecord* r = SelectedRecord();
  if (r == nullptr) return;
  switch (sState.target) {
    case LANG_TARGET_NAME: StoreText(r->name, text); break;
    case LANG_TARGET_UNIT: StoreText(r->unit, text); break;
    case LANG_TARGET_DESC: StoreText(r->desc, text); break;
    default:
      if (sState.target >= 0 && sState.target < PARAM_OPTION_COUNT) StoreOption(*r, sState.target, text);
      break;  // none: the text is dropped
  }
}

// "=" in "&&": the value as the nearest float, back to a double. A number
// beyond float range has no nearest float: the directive is skipped.
void StoreParamValue(double number) {
  ParamRecord* r = SelectedRecord();
  if (r == nullptr || !(std::fabs(number) <= FLT_MAX)) return;
  r->value = static_cast<double>(static_cast<float>(number));
}

void SelectParam(double number) {
  sState.target = LANG_TARGET_NONE;
  sState.inTable = number <= LAST_ENTRY;
  if (sState.inTable) sState.selected = Whole(number);
}

// "#n" in "$$": above 1499 entry 0; from 1000 slot n + c of the section's
// message counter c, which then advances (499 wraps to 0); else entry n.
void SelectMessage(double number) {
  sState.inTable = true;
  if (number > LAST_ENTRY) {
    sState.selected = 0;
    return;
  }
  int32_t n = Whole(number);
  if (n < LANG_MESSAGE_FIRST) {
    sState.selected = n;
    return;
  }
  int32_t slot = n + sState.messageCounter;
  sState.messageCounter = (sState.messageCounter + 1) % MESSAGE_SLOTS;
  sState.inTable = slot <= LAST_ENTRY;
  if (sState.inTable) sState.selected = slot;
}

void ParamDirective(LangDirective directive, double number) {
  ParamRecord* r = SelectedRecord();
  if (r == nullptr) return;
  switch (directive) {
    case LANG_PARAM_KIND: r->kind = Whole(number); break;
    case LANG_PARAM_LEVEL: r->level = Whole(number); break;
    case LANG_PARAM_AXIS: r->axis = Whole(number); break;
    case LANG_PARAM_GROUP: r->group = Whole(number); break;
    case LANG_PARAM_MIN: r->min = number; break;
    case LANG_PARAM_MAX: r->max = number; break;
    default: break;
  }
}

}  // namespace

void Lang_SectionDirective(LangDirective directive, double number, std::string_view text) {
  switch (directive) {
    case LANG_PARAM_SELECT: SelectParam(number); break;
    case LANG_PARAM_KIND:
    case LANG_PARAM_LEVEL:
    case LANG_PARAM_AXIS:
    case LANG_PARAM_GROUP:
    case LANG_PARAM_MIN:
    case LANG_PARAM_MAX: ParamDirective(directive, number); break;
    case LANG_PARAM_VALUE: StoreParamValue(number); break;
    case LANG_PARAM_TARGET: sState.target = Whole(number); break;
    case LANG_PARAM_TEXT:
      if (SelectedRecord() != nullptr) ++sState.textsStored;
      StoreParamText(text);
      break;
    case LANG_MSG_BEGIN: sState.messageCounter = 0; break;
    case LANG_MSG_SELECT: SelectMessage(number); break;
    case LANG_MSG_CLASS:
      if (LangText* m = SelectedMessage()) m->type = Whole(number);
      break;
    case LANG_MSG_CODE:
      if (LangText* m = SelectedMessage()) m->value = Whole(number);
      break;
    case LANG_MSG_TEXT:
      if (!sState.inTable) break;
      StoreText(gLangTexts[static_cast<size_t>(sState.selected)].text, text);
      ++sState.textsStored;
      break;
  }
}

LangFileLoad Lang_LoadFile(const char* path) {
  LangFileLoad load;
  load.path = path;
  if (GcLex_Open(path) == 0) return load;
  load.opened = true;
  sState.textsStored = 0;
  GcLex_Reset();
  // Returns at the first G-code token or the end of the file.
  load.whole = GcLex_ScanLanguage() == TOK_EOF;
  load.stopOffset = GcLex_Offset();
  load.texts = sState.textsStored;
  GcLex_Seek(0);
  GcLex_Close();
  return load;
}

int Lang_LoadStartupFiles(std::array<LangFileLoad, 2>* loads) {
  std::array<LangFileLoad, 2> done{};
  int tried = 0;
  switch (Param_Int(PARAM_LANGUAGE)) {
    case 1:
      done = {Lang_LoadFile(LANG_FILE_CHS), Lang_LoadFile(LANG_FILE_MSG)};
      tried = 2;
      break;
    case 0:
      done = {Lang_LoadFile(LANG_FILE_ENG), Lang_LoadFile(LANG_FILE_MSG1)};
      tried = 2;
      break;
    default:
      break;
  }
  if (loads != nullptr) *loads = done;
  return tried;
}
