// Fake of the file manager's words: tests set the storage and directory.
#include "screens/management/file_manager.h"

std::atomic<int> gStorage{STORAGE_LOCAL};
char gCurrentDir[PATH_TEXT_SIZE] = {};
