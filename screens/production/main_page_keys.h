// The production screen's own keys as the key dispatcher offers them (its
// key call in the screen table): the screen key, the probe, go-to-zero,
// homing, set-zero, start-line and work-coordinate menu keys, the page keys
// programs post and the options key while the screen is shown.
#pragma once

// True when the key is one of the above (taken on every state; a key acts
// under its own rule). GUI thread.
bool MainScr_Key(int code, int state);
