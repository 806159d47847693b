// Linked into a copy of the batch runner (parse_batch_exit_probe) for
// parse_batch_test: once the program's moves are under way, the controller
// asks for its own end through App_Exit, with the status poll's reason, as
// it does when a stop waited too long for the run to end. Nothing from
// outside the process reaches that exit: every wait of the run, the
// streaming and the program-run threads gives way to a stop within a few
// polls, and a stop of the controller's own stands on the card's stop bit,
// which the poll does not count. So the request comes from this thread, and
// what is tested is the runner's side: it hears the exit, holds the exiting
// thread, reports it and ends with its own error code.
#include <thread>

#include "core/machine/machine_state.h"
#include "platform/app_exit.h"
#include "platform/clock.h"

namespace {

struct ExitProbe {
  ExitProbe() {
    std::thread([] {
      while (gProgramRunning.load() == 0) Clock_SleepMs(5);
      Clock_SleepMs(100);  // into the first move
      App_Exit(0, "a stop waited for the run to end for more than 22 status polls");
    }).detach();
  }
};
const ExitProbe sProbe;

}  // namespace
