// Restart guard (see check_pid.h).
#include "watchdog/check_pid.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/processes.h"

namespace {

constexpr const char* kListFile = "/pid";
constexpr std::string_view kController = "./parse.out";
constexpr int kLineBuffer = 200;  // a longer line is read in pieces
constexpr int64_t kCheckPeriodMs = 3000;

// True when some line of the list shows the controller at the command
// column. Only the first piece of a line counts: the tail of a long line
// (a long argument list) is never taken for a line of its own.
bool ListShowsController(std::FILE* list) {
  char buf[kLineBuffer];
  bool lineStart = true;
  while (std::fgets(buf, sizeof buf, list)) {
    const size_t n = std::strlen(buf);
    const bool first = lineStart;
    lineStart = n > 0 && buf[n - 1] == '\n';
    if (!first || n < PROCESS_COMMAND_COLUMN + kController.size()) continue;
    if (std::string_view(buf + PROCESS_COMMAND_COLUMN, kController.size()) == kController) return true;
  }
  return false;
}

}  // namespace

void CheckPid() {
  Process_WriteList(kListFile);
  std::FILE* list = std::fopen(Path_Map(kListFile).c_str(), "r");
  if (!list) return;
  const bool running = ListShowsController(list);
  // A list that could not be read to its end (a folder in its place, an I/O
  // error) proves nothing: no start.
  const bool readWhole = std::ferror(list) == 0;
  // Closed before the start: the controller would otherwise inherit the
  // open list for its whole run.
  std::fclose(list);
  if (!running && readWhole) Process_RunController();
}

void Watchdog_Run(const std::function<bool()>& keepGoing) {
  while (keepGoing()) {
    CheckPid();
    Clock_SleepMs(kCheckPeriodMs);
  }
}
