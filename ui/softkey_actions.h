// The softkey actions ui owns: menu 0, the screen choice, which the screen
// keys of the panel also ask for. Each takes its cell index and switches to
// its screen under the screen's own busy rule. The screens' own menus are
// theirs (Softkey_SetCells). GUI thread.
#pragma once

void Softkey_GoMain(int unused);
void Softkey_GoFiles(int unused);
void Softkey_GoParams(int unused);
void Softkey_GoPorts(int unused);
void Softkey_GoMessages(int unused);
void Softkey_GoSystem(int unused);
