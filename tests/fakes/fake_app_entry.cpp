// Fake of the controller's life for tests of the process entry: App_Main
// prints where it runs and what the entry prepared, then idles until a
// signal ends the process.
#include <unistd.h>

#include <climits>
#include <cstdio>

#include "ui/app_main.h"

void App_StartUp() {}

void App_Main() {
  char cwd[PATH_MAX] = "";
  if (::getcwd(cwd, sizeof cwd) == nullptr) cwd[0] = '\0';
  std::printf("App_Main in %s\n", cwd);
  std::fflush(stdout);
  for (;;) ::pause();
}
