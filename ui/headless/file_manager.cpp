// Headless stand-in for the file manager's softkeys until its window and
// operations menu exist: requests are printed.
#include "screens/management/file_manager.h"

#include <cstdio>

void FileMgr_SoftkeyAction(int n) {
  std::printf("[headless] file manager: softkey %d\n", n);
  std::fflush(stdout);
}

void FileMgr_LabelStorageKey(int n) {
  std::printf("[headless] file manager: storage key of menu %d\n", n);
  std::fflush(stdout);
}
