// The handwheel as a list's selection: the screens with a list (files,
// parameters, ports, messages) read the running encoder count as the selected
// row and write it back whenever the keys or a clamp move the selection.
#pragma once

#include "platform/kit/WM.h"

// Selects the row the encoder count names, clamped to 0..rows - 1 (a clamp
// writes the count back), and focuses the list. Returns the row, -1 (nothing
// done) without rows. GUI thread.
int ListSel_Follow(WM_HWIN hList, int rows);
// Moves the list's selection by delta rows, clamped to 0..rows - 1, focuses
// the list and writes the new row into the encoder count. Returns the row,
// -1 (nothing done) without rows or without a selection. GUI thread.
int ListSel_Step(WM_HWIN hList, int rows, int delta);
