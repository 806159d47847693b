// What the list view uses of its header: creation and the columns.
#pragma once

#include "platform/kit/WM.h"

// The header as a child at the top of the list view (not focusable).
WM_HWIN Kit_HeaderCreate(WM_HWIN listview, int width);
void Kit_HeaderAddItem(WM_HWIN h, int width, const char* caption, int align);
int Kit_HeaderNumItems(WM_HWIN h);
// Width and caption alignment of column i (0 and left when there is none).
int Kit_HeaderItemWidth(WM_HWIN h, int i);
int Kit_HeaderItemAlign(WM_HWIN h, int i);
// Pixel rows the header covers of the list view: its height when shown.
int Kit_HeaderCoveredHeight(WM_HWIN h);
