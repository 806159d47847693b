// Headless stand-in for the file manager's words until the screen exists:
// it shows the local storage.
#include "screens/management/file_manager.h"

std::atomic<int> gStorage{STORAGE_LOCAL};
char gCurrentDir[PATH_TEXT_SIZE] = "/local";
