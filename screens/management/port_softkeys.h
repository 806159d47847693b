// The I/O port screen's softkeys (force on, force off, polarity of the
// selected port), whose cells it registers with the softkey bar when its
// window is made.
#pragma once

// Registers the cells of the port screen's menu. GUI thread.
void PortScr_RegisterSoftkeys();
