// Start of the input threads (pointer and key panel), called by the window
// kit's OS port at kit start.
#pragma once

void Input_StartMouseThread();
void Input_StartKeyThread();
