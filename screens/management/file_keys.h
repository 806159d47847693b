// The file manager's own keys as the key dispatcher offers them (its key
// call in the screen table): the three storage keys and the options key
// while the screen is shown.
#pragma once

// True when the key is one of the above. GUI thread.
bool FileMgr_Key(int code, int state);
