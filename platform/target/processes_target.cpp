// The board's process list and controller start (see platform/processes.h).
#include "platform/processes.h"

#include "platform/shell.h"

bool Process_WriteList(std::string_view targetPath) {
  return Shell_Run("ps > {}", {ShPath(targetPath)}) == 0;
}

int Process_RunController() { return Shell_Run("cd /mnt/nand1-1/ && ./parse.out"); }
