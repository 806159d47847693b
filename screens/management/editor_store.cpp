// The program editor's block store (see editor_store.h).
#include "screens/management/editor_store.h"

#include <cstdio>
#include <new>

#include "platform/files.h"
#include "platform/paths.h"

std::unique_ptr<EditorBlock> gEditorHead;
EditorBlock* gEditorTail = nullptr;
int gEditorBlockCount = 0;
int gEditorBlockIndex = 0;
int gEditorLinesBefore = 0;

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// Reads one whole line without its "\n"; false at the end of the file with
// nothing read.
bool ReadLine(std::FILE* f, std::string& line, bool& sawEnd) {
  line.clear();
  int c;
  while ((c = std::fgetc(f)) != EOF) {
    if (c == '\n') return true;
    line += static_cast<char>(c);
  }
  sawEnd = true;
  return !line.empty();
}

}  // namespace

void Editor_FreeBlocks() {
  // Unlinks iteratively: a long chain must not recurse through destructors.
  while (gEditorHead) gEditorHead = std::move(gEditorHead->next);
  gEditorTail = nullptr;
  gEditorBlockCount = 0;
  gEditorBlockIndex = 0;
  gEditorLinesBefore = 0;
}

EditorBlock* Editor_AppendBlock(std::string_view text, int lines) {
  std::unique_ptr<EditorBlock> b(new (std::nothrow) EditorBlock);
  if (!b) return nullptr;
  try {
    b->text.assign(text);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  b->hasText = true;
  b->lines = lines;
  EditorBlock* raw = b.get();
  if (gEditorTail) {
    gEditorTail->next = std::move(b);
  } else {
    gEditorHead = std::move(b);
  }
  gEditorTail = raw;
  ++gEditorBlockCount;
  return raw;
}

EditorBlock* Editor_GetBlock(int index) {
  int before = 0;
  EditorBlock* b = gEditorHead.get();
  for (int i = 0; b && i < index; ++i) {
    before += b->lines;
    b = b->next.get();
  }
  if (index < 0) b = nullptr;
  gEditorLinesBefore = before;
  return b;
}

EditorBlock* Editor_FindBlockOfLine(int n, int* inFile) {
  if (inFile) *inFile = 0;
  EditorBlock* b = gEditorHead.get();
  if (!b) return nullptr;
  int index = 0;
  int before = 0;
  while (b->next && before + b->lines < n) {
    before += b->lines;
    b = b->next.get();
    ++index;
  }
  if (inFile) *inFile = n <= before + b->lines ? 1 : 0;
  gEditorBlockIndex = index;
  gEditorLinesBefore = before;
  return b;
}

void Editor_SetBlockText(int index, const char* text, int lines) {
  const int keepBefore = gEditorLinesBefore;
  EditorBlock* b = Editor_GetBlock(index);
  gEditorLinesBefore = keepBefore;
  if (!b) return;
  if (text == nullptr) {
    b->text.clear();
    b->hasText = false;
    b->lines = 0;
    return;
  }
  b->text = text;
  b->hasText = true;
  b->lines = lines;
}

int Editor_LineOffset(std::string_view text, int k) {
  if (k <= 0) return 0;
  size_t pos = 0;
  for (int i = 0; i < k; ++i) {
    const size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) return static_cast<int>(text.size());
    if (i == k - 1) return static_cast<int>(nl);
    pos = nl + 1;
  }
  return static_cast<int>(text.size());
}

bool Editor_LoadBlocks(const char* path) {
  Editor_FreeBlocks();
  const std::string host = Path_Map(path ? path : "");
  if (host.empty()) return false;
  std::unique_ptr<std::FILE, FileCloser> f(std::fopen(host.c_str(), "r"));
  if (!f) return false;
  bool sawEnd = false;
  std::string line;
  try {
    while (!sawEnd) {
      std::string block;
      int lines = 0;
      while (lines < EDITOR_BLOCK_LINES && ReadLine(f.get(), line, sawEnd)) {
        if (lines > 0) block += '\n';
        block += line;
        ++lines;
        if (sawEnd) break;
      }
      if (!Editor_AppendBlock(block, lines)) {
        Editor_FreeBlocks();
        return false;
      }
    }
  } catch (const std::bad_alloc&) {
    Editor_FreeBlocks();
    return false;
  }
  return true;
}

bool Editor_SaveBlocks(const char* path) {
  if (!gEditorHead || path == nullptr) return false;
  std::string all;
  try {
    for (const EditorBlock* b = gEditorHead.get(); b; b = b->next.get()) {
      if (!b->hasText) continue;
      all += b->text;
      all += '\n';
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return File_WriteWhole(path, all.data(), all.size());
}
