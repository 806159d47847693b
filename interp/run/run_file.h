// The execute pass over one file, the run entry's second half: it resets the
// interpreter for a fresh run, clears the segment queue, parses the file in
// place, and ends a run that streamed nothing or was only a preview.
#pragma once

#include "interp/run/run_thread.h"

void GcProg_CopyRunFilePath(char (&out)[PATH_TEXT_SIZE]);

// Execute pass over one file: resets the run state (unless resuming), clears
// the segment queue, parses from the start or the breakpoint offset, ends the
// run and, after a preview, writes the PosFile. Program-run thread only;
// blocks for the run.
void GcProg_RunFile(const char* path);
