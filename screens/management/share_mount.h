// The network share's mount on "/share", shared by the file manager, the
// network settings and the screen choice.
#pragma once

// Starts the mount of //host/<language text 806> on "/share" in the
// background; the user name and password come from the build settings
// through a credentials file only root can read, so the password never
// reaches a command line or the shell log. A host that is not an IPv4
// address or host name runs nothing and gives false. GUI thread.
bool FileMgr_MountShare(const char* host);
// The same for the share host stored in the network settings file.
bool FileMgr_MountConfiguredShare();
// Letters, digits, '-' and '.', at most 63 characters, not starting with '-'
// or '.' (so no option, no second word, no path).
bool Share_IsValidHost(const char* host);
