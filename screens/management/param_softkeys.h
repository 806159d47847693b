// The parameter screen's softkeys (group list, go-to prompt, export, import
// menu), whose cells it registers with the softkey bar when its window is
// made.
#pragma once

// Registers the cells of the parameter screen's menu. GUI thread.
void ParamScr_RegisterSoftkeys();
