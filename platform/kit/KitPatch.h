// The program's changes to the kit's edit, multi-line edit and list view:
// cursor setters that report every move to the encoder count, key handlers
// that leave the machine's key codes to the key-command handler, paging of
// the program editor at the ends of its text, and the editor's added
// multi-line edit operations.
#pragma once

// Called with every new cursor position of a single-line or multi-line edit
// (ui/kitport points it at Io_SetEncoderCount). Null: none.
using KIT_ENCODER_HOOK = void (*)(int count);
void KIT_SetEncoderHook(KIT_ENCODER_HOOK hook);

// The program editor's block paging (Editor_PrevBlock with 1 = cursor on the
// last line; Editor_NextBlock with 0). Null: none.
using KIT_PAGING_HOOK = void (*)(int flag);
void KitPatch_SetPagingHooks(KIT_PAGING_HOOK prevBlock, KIT_PAGING_HOOK nextBlock);
