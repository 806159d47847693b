// The program's changes to the kit's edit, multi-line edit and list view:
// cursor setters that report every move to the encoder count, key handlers
// that leave the machine's key codes to the key-command handler, paging of
// the program editor at the ends of its text, and the editor's added
// multi-line edit operations.
#pragma once

#include "platform/kit/WM.h"

// Called with every new cursor position of a single-line or multi-line edit
// (ui/kitport points it at Io_SetEncoderCount). Null: none.
using KIT_ENCODER_HOOK = void (*)(int count);
void KIT_SetEncoderHook(KIT_ENCODER_HOOK hook);

// The program editor's block paging (Editor_PrevBlock with 1 = cursor on the
// last line; Editor_NextBlock with 0). Null: none.
using KIT_PAGING_HOOK = void (*)(int flag);
void KitPatch_SetPagingHooks(KIT_PAGING_HOOK prevBlock, KIT_PAGING_HOOK nextBlock);

// ---- Single-line edit.
// The cursor setter: pos clamped to 0..characters (and to maxLen - 1, at
// least 0, in overwrite mode); a change goes to the encoder hook; the
// selection is cleared. Every cursor change of an edit passes here.
void KitPatch_EditSetCursorPos(WM_HWIN edit, int pos);
// Empties the edit and overwrites every byte its text used with zeros (the
// password prompt's edit when it closes).
void KitPatch_EditWipe(WM_HWIN edit);
// The key handler (the numeric mode's included): the edit's window procedure
// gives it pressed and repeated keys but Tab, Enter and Escape while the
// edit is enabled, then passes every key on to the parent.
void KitPatch_EditAddKey(WM_HWIN edit, int key);

// ---- Multi-line edit.
// The cursor setter: pos (characters) snapped to a valid offset; a change
// goes to the encoder hook and scrolls the cursor into view.
void KitPatch_MultiEditSetCursorPos(WM_HWIN edit, int pos);
// The key handler: 1 consumed, 0 the key goes on to the parent (the window
// procedure passes releases on without asking).
int KitPatch_MultiEditAddKey(WM_HWIN edit, int key);
// The program editor's operations. Each takes the kit lock and does nothing
// (or returns 0) for a null or deleted handle.
void KitPatch_MultiEditCursorLineEnd(WM_HWIN h);
// first: offset of the cursor line's start; last: of its line end or the
// text's end.
void KitPatch_MultiEditGetLineSpan(WM_HWIN h, int* first, int* last);
int KitPatch_MultiEditGetInsertMode(WM_HWIN h);
int KitPatch_MultiEditGetReadOnly(WM_HWIN h);
// col: the cursor's pixel x in its line / 8; line: from 0.
void KitPatch_MultiEditGetColLine(WM_HWIN h, int* col, int* line);
// Cursor to the character nearest pixel x = col x 8 on line `line`.
void KitPatch_MultiEditSetColLine(WM_HWIN h, int col, int line);
int KitPatch_MultiEditGetNumLines(WM_HWIN h);
// Inserts s at the cursor when the character limit and the buffer allow it
// (read-only or not), notifies the parent, cursor behind it: 1, else 0.
int KitPatch_MultiEditInsertText(WM_HWIN h, const char* s);
// Removes the cursor's line with its line end; cursor to the start of the
// line now at its offset.
void KitPatch_MultiEditDeleteLine(WM_HWIN h);

// ---- List view.
// The key handler: 0 for every key (the screens move the selection).
int KitPatch_ListviewAddKey(WM_HWIN listview, int key);
// The first visible row (the vertical scroll position).
int LISTVIEW_GetFirstVisibleRow(WM_HWIN listview);
