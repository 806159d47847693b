// The processing history page of the production screen.
#pragma once

// History softkey with its cell index. GUI thread.
void History_Command(int index);

// Rows listed on the history page. GUI thread.
extern int gHistoryRows;
