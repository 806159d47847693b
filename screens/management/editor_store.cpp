// The program editor's block store (see editor_store.h).
#include "screens/management/editor_store.h"

#include <cstdio>
#include <new>

#include "platform/files.h"

namespace {

// The store's record: the chain of blocks and where the editor stands in it.
struct EditorStore {
  // Owns the whole chain: head holds the first block and each block's next holds the one after it.
  // The tail below is a plain pointer into that chain, kept so that appending needs no walk.
  std::unique_ptr<EditorBlock> head;
  EditorBlock* tail = nullptr;
  int blockCount = 0;
  int blockIndex = 0;   // the block shown
  int linesBefore = 0;  // lines of the blocks before the last one looked up
};
EditorStore gStore;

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
  // Reached only at the end of the file. For "a\nb" the second call returns true with "b" and sets
  // sawEnd; for "a\n" it returns false with an empty line.
  sawEnd = true;
  return !line.empty();
}

}  // namespace

const EditorBlock* Editor_FirstBlock() { return gStore.head.get(); }
int Editor_BlockCount() { return gStore.blockCount; }
int Editor_BlockIndex() { return gStore.blockIndex; }
void Editor_SetBlockIndex(int index) { gStore.blockIndex = index; }
int Editor_LinesBefore() { return gStore.linesBefore; }

void Editor_FreeBlocks() {
  // Unlinks iteratively: a long chain must not recurse through destructors.
  while (gStore.head) gStore.head = std::move(gStore.head->next);
  // The blocks are gone by now; a tail left set would make the next append write into freed
  // memory.
  gStore.tail = nullptr;
  gStore.blockCount = 0;
  gStore.blockIndex = 0;
  gStore.linesBefore = 0;
}

EditorBlock* Editor_AppendBlock(std::string_view text, int lines) {
  std::unique_ptr<EditorBlock> b(new (std::nothrow) EditorBlock);
  if (!b) return nullptr;
  try {
    b->text.assign(text);
  } catch (const std::bad_alloc&) {
    // Nothing is linked yet, so b frees the block and the chain stays as it was.
    return nullptr;
  }
  b->hasText = true;
  b->lines = lines;
  // Taken before the move below empties b.
  EditorBlock* raw = b.get();
  if (gStore.tail) {
    gStore.tail->next = std::move(b);
  } else {
    gStore.head = std::move(b);
  }
  gStore.tail = raw;
  ++gStore.blockCount;
  return raw;
}

EditorBlock* Editor_GetBlock(int index) {
  int before = 0;
  EditorBlock* b = gStore.head.get();
  for (int i = 0; b && i < index; ++i) {
    before += b->lines;
    b = b->next.get();
  }
  // A negative index skips the loop and would otherwise return the first block.
  if (index < 0) b = nullptr;
  gStore.linesBefore = before;
  return b;
}

EditorBlock* Editor_FindBlockOfLine(int n, int* inFile) {
  if (inFile) *inFile = 0;
  EditorBlock* b = gStore.head.get();
  if (!b) return nullptr;
  int index = 0;
  int before = 0;
  // With blocks of 19, 19 and 5 lines, n = 20 stops at index 1 with before = 19. n = 44 stops at
  // the last block with before = 38, and inFile is 0 because 38 + 5 < 44.
  while (b->next && before + b->lines < n) {
    before += b->lines;
    b = b->next.get();
    ++index;
  }
  if (inFile) *inFile = n <= before + b->lines ? 1 : 0;
  gStore.blockIndex = index;
  gStore.linesBefore = before;
  return b;
}

void Editor_SetBlockText(int index, const char* text, int lines) {
  const int keepBefore = gStore.linesBefore;
  EditorBlock* b = Editor_GetBlock(index);
  // Editor_GetBlock overwrote the count; storing a text must not move the editor's line base.
  gStore.linesBefore = keepBefore;
  if (!b) return;
  if (text == nullptr) {
    b->text.clear();
    // Saving skips this block, but it stays in the chain so later indexes hold.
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
  // In "ab\ncd\nef", k = 2 gives 5 and k = 3 gives the length, 8.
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
  std::unique_ptr<std::FILE, FileCloser> f(File_OpenRegularStream(path ? path : ""));
  if (!f) return false;
  bool sawEnd = false;
  std::string line;
  try {
    // Runs at least once, so an empty file still gives one block, with 0 lines.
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
  if (!gStore.head || path == nullptr) return false;
  std::string all;
  try {
    for (const EditorBlock* b = gStore.head.get(); b; b = b->next.get()) {
      if (!b->hasText) continue;
      all += b->text;
      // Puts back the line end that loading dropped from the block's last line.
      all += '\n';
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return File_WriteWhole(path, all.data(), all.size());
}
