// The softkey actions ui owns: menu 0, the screen choice, which the screen
// keys of the panel also ask for. GUI thread.
#pragma once

// Cell key of menu 0: the screen whose place has that choice key, under the
// place's busy rule (idle only: nothing, silently, while busy). While shown
// already a screen with its own shown menu selects that menu; otherwise its
// chosen call runs and its show request shows it (Screen_Choose), or it is
// shown at once with its menu when it has none. A key no screen has does
// nothing.
void Softkey_ChooseScreen(int key);
