// The network share's mount on "/share", shared by the file manager, the
// network settings and the screen choice.
#pragma once

// Starts the mount of //host/<language text 806> on "/share" in the
// background; the user name and password come from the build settings
// through a credentials file only root can read, so the password never
// reaches a command line or the shell log. GUI thread.
void FileMgr_MountShare(const char* host);
