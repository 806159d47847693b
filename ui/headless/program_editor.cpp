// Headless stand-in for the program editor until it exists: requests are
// printed; the side panel shows no axis positions.
#include <cstdio>

#include "screens/management/program_editor.h"

std::atomic<int> gEditorSidePanel{0};

void Editor_SaveQuit() {
  std::printf("[headless] editor: save and quit\n");
  std::fflush(stdout);
}

void Editor_Quit() {
  std::printf("[headless] editor: quit\n");
  std::fflush(stdout);
}

void Editor_GotoLine(int line, int storeFirst) {
  std::printf("[headless] editor: line %d (store %d)\n", line, storeFirst);
  std::fflush(stdout);
}

void Editor_SetSidePanel(int n) {
  std::printf("[headless] editor: side panel %d\n", n);
  std::fflush(stdout);
}

// Status texts of the key handler: nothing to refresh without the editor.
void Editor_ShowLineCol() {}

void Editor_ShowShift(int on) {
  std::printf("[headless] editor: shift %d\n", on);
  std::fflush(stdout);
}

void Editor_ShowInsertMode() {
  std::printf("[headless] editor: insert mode text\n");
  std::fflush(stdout);
}
