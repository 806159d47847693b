// The file manager's softkeys: its own menu, the program editor's and the
// editor's teach-in menu, which it registers with the softkey bar when its
// window is made, and the folder it opens on from the screen choice.
#pragma once

// Registers the cells of the file, editor and teach-in menus. GUI thread.
void FileMgr_RegisterSoftkeys();
// The file manager's storage and folder for the current program (its local
// root when the program's storage is not there). Its screen-choice call.
void FileMgr_ChooseProgramDir();

// The go-to-line input's callback: the editor's cursor to the line, then
// back to the editor.
void Softkey_GotoLineCb(int ok, double value, int context);
