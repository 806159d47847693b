// The program editor's block store: a file of any size held as blocks of at
// most 19 whole lines, of which the editor widget shows one at a time. Loading
// cuts the file into blocks; saving joins them back through the
// temp-and-rename writer, so a failing write leaves the old file whole.
#pragma once

#include <memory>
#include <string>
#include <string_view>

inline constexpr int EDITOR_BLOCK_LINES = 19;

struct EditorBlock {
  std::unique_ptr<EditorBlock> next;
  std::string text;      // lines joined by "\n", without the last line's end
  bool hasText = false;  // false: the widget held no text when stored
  int lines = 0;
};

// The first block (null while the store is empty), the number of blocks,
// the block the editor shows and the lines of the blocks before the block
// last looked up.
const EditorBlock* Editor_FirstBlock();
int Editor_BlockCount();
int Editor_BlockIndex();
void Editor_SetBlockIndex(int index);
int Editor_LinesBefore();

// Empties the store (its reset: no blocks, index and line count 0).
void Editor_FreeBlocks();
// A new last block holding a copy of text; null when memory runs out (the
// store is unchanged then).
EditorBlock* Editor_AppendBlock(std::string_view text, int lines);
// Block index (0-based) or null; sets the lines before it.
EditorBlock* Editor_GetBlock(int index);
// The block holding line n (from 1), or the last block; inFile is 1 when n
// lies in the file. Sets the block index and the lines before it.
EditorBlock* Editor_FindBlockOfLine(int n, int* inFile);
// Replaces the block's text; null text empties it (no text, 0 lines).
void Editor_SetBlockText(int index, const char* text, int lines);
// 0 for k = 0, else the offset of the k-th "\n" of text, or its length when
// it has fewer.
int Editor_LineOffset(std::string_view text, int k);

// Loads the file into the store (whole lines, a CR stays part of its line).
// False when the file cannot be read or memory runs out (the store is then
// empty).
bool Editor_LoadBlocks(const char* path);
// Writes every block with a text followed by "\n" to path (target path) in
// one whole-file write. False when the store is empty or the write fails.
bool Editor_SaveBlocks(const char* path);
