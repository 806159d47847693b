// One controller per machine: the controller holds an exclusive lock on a
// file from its first step to its end, so a second instance (a twin that the
// restart guard started because it did not recognise the first, or a second
// start by hand) cannot drive the same card. The lock goes with the process,
// whatever way it ends.
#pragma once

#include <string_view>

// Takes the lock on targetPath (created when missing) and writes this
// process's id into it. False, with one printed line naming the holder, when
// another process holds it or the file cannot be opened.
bool InstanceLock_Take(std::string_view targetPath);
