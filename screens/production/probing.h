// Probing, centre finding and work zero of the production screen's menus.
#pragma once

// Probe softkey with its cell index. GUI thread.
void Probe_Command(int index);
// Centre-finding softkey with its cell index. GUI thread.
void Probe_CentreFind(int index);
