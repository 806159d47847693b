// The controller's console: where the host build shows what a headless
// controller's operator would read.
#pragma once

// One operator ring line. Host build: "[source] text" on standard output,
// flushed at once, so a controller without a display shows its messages
// (no secret ever enters the ring). The board prints nothing: its console
// is not the operator's. Any thread.
void Console_RingLine(const char* source, const char* text, int kind);
