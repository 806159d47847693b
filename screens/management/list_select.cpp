// Encoder count as list selection (see list_select.h).
#include "screens/management/list_select.h"

#include <algorithm>

#include "core/motion/motion_device.h"
#include "platform/kit/LISTVIEW.h"

namespace {

void Select(WM_HWIN hList, int row) {
  if (LISTVIEW_GetSel(hList) != row) LISTVIEW_SetSel(hList, row);
  WM_SetFocus(hList);
}

}  // namespace

int ListSel_Follow(WM_HWIN hList, int rows) {
  if (rows <= 0) return -1;
  const int count = gDriverEncoderCount.load();
  const int row = std::clamp(count, 0, rows - 1);
  if (row != count) Io_SetEncoderCount(row);
  Select(hList, row);
  return row;
}

int ListSel_Step(WM_HWIN hList, int rows, int delta) {
  const int sel = LISTVIEW_GetSel(hList);
  if (rows <= 0 || sel < 0) return -1;
  // Wide deltas (a page from a far row) must not overflow the sum.
  const long long target = static_cast<long long>(sel) + delta;
  const int row = static_cast<int>(std::clamp<long long>(target, 0, rows - 1));
  Select(hList, row);
  Io_SetEncoderCount(row);
  return row;
}
