// Teach-in into the editor: softkey menu 9 appends the machine's work
// position to the program open in the editor pop-up as a rapid or linear
// line, or as an arc through the last end point, a middle point and an end
// point in a chosen plane.
#include <array>
#include <cstdarg>
#include <cstdio>

#include "core/machine/machine_state.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "core/periph/usb_disk.h"
#include "interp/parse/lang_texts.h"
#include "planner/geometry.h"
#include "platform/kit/KitPatch.h"
#include "screens/management/file_manager.h"
#include "screens/production/teach.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

TeachInPoints gTeachIn;

constexpr int kRecordedAxesMax = 4;  // X, Y, Z, A
constexpr int kPlaneItems = 4;

bool SpindleAsAxis() { return Param_Int(PARAM_SPINDLE_MODE) == 1; }
double Pos(int axis) { return Param_Get(PARAM_CURRENT_POS + axis); }

// Copies the work position into point for the recorded axes; the spindle
// axis keeps its old value while it runs as a spindle.
void Record(std::array<double, TEACH_IN_AXES>& point) {
  const int count = gAxisCount.load();
  const int axes = count < kRecordedAxesMax ? count : kRecordedAxesMax;
  for (int a = 0; a < axes; ++a) {
    if (SpindleAsAxis() && a == gSpindleAxis.load()) continue;
    point[static_cast<size_t>(a)] = Pos(a);
  }
}

#if defined(__GNUC__)
__attribute__((format(printf, 1, 2)))
#endif
// Inserts the line below the cursor's line; true when the editor took it
// (it refuses text at its length limit).
bool Append(const char* format, ...) {
  char line[256];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  KitPatch_MultiEditCursorLineEnd(Popup_EditorWidget());
  return KitPatch_MultiEditInsertText(Popup_EditorWidget(), line) != 0;
}

void AppendLine(int g) {
  const bool added = SpindleAsAxis() ? Append("\nG0%d X%.3f Y%.3f Z%.3f A%.3f", g, Pos(0), Pos(1), Pos(2), Pos(3))
                                     : Append("\nG0%d X%.3f Y%.3f Z%.3f", g, Pos(0), Pos(1), Pos(2));
  if (added) Record(gTeachIn.start);
}

// The arc line of plane item 0 (XY), 1 (XZ) or 2 (YZ) ending at E.
bool AppendArc(int item, int g, double cu, double cv) {
  const auto& e = gTeachIn.end;
  const auto& s = gTeachIn.start;
  const bool withA = !SpindleAsAxis();
  switch (item) {
    case 0:
      return withA ? Append("\nG17 G0%d X%.3f Y%.3f Z%.3f A%.3f I%.3f J%.3f", g, e[0], e[1], e[2], e[3], cu - s[0],
                            cv - s[1])
                   : Append("\nG17 G0%d X%.3f Y%.3f Z%.3f I%.3f J%.3f", g, e[0], e[1], e[2], cu - s[0], cv - s[1]);
    case 1:
      return withA ? Append("\nG18 G0%d X%.3f Y%.3f Z%.3f A%.3f I%.3f K%.3f", g, e[0], e[1], e[2], e[3], cu - s[0],
                            cv - s[2])
                   : Append("\nG18 G0%d X%.3f Y%.3f Z%.3f I%.3f K%.3f", g, e[0], e[1], e[2], cu - s[0], cv - s[2]);
    default:
      return withA ? Append("\nG19 G0%d X%.3f Y%.3f Z%.3f A%.3f J%.3f K%.3f", g, e[0], e[1], e[2], e[3], cu - s[1],
                            cv - s[2])
                   : Append("\nG19 G0%d X%.3f Y%.3f Z%.3f J%.3f K%.3f", g, e[0], e[1], e[2], cu - s[1], cv - s[2]);
  }
}

void TeachArc(int item) {
  static constexpr int kU[3] = {0, 0, 1};
  static constexpr int kV[3] = {1, 2, 2};
  const auto u = static_cast<size_t>(kU[item]);
  const auto v = static_cast<size_t>(kV[item]);
  double cu = 0.0, cv = 0.0;
  int32_t direction = 0;  // 0 clockwise, 1 counter-clockwise
  if (Geo_CircleThrough3Points(gTeachIn.start[u], gTeachIn.start[v], gTeachIn.mid[u], gTeachIn.mid[v], gTeachIn.end[u],
                               gTeachIn.end[v], cu, cv, direction) != 0) {
    return;  // on one line: nothing, the start stays
  }
  if (AppendArc(item, 2 + direction, cu, cv)) Record(gTeachIn.start);
}

void OpenPlaneChoice() {
  for (int i = 0; i < kPlaneItems; ++i) {
    Popup_SetChoiceText(i, Lang_Text(TEXT_PLANE_FIRST + i));
    Popup_EnableChoice(i, 1);
  }
  Softkey_SetMenu(Softkey_GetMenu(), 2);
  Popup_OpenChoice(kPlaneItems, 0, 298, 361, 256, 48, Teach_InArcPlaneCb);
}

}  // namespace

void Teach_InKey(int key) {
  switch (key) {
    case 0: AppendLine(0); break;
    case 1: AppendLine(1); break;
    case 2:
      OpenPlaneChoice();
      Record(gTeachIn.mid);
      break;
    case 4: KitPatch_MultiEditDeleteLine(Popup_EditorWidget()); break;
    default: break;
  }
}

void Teach_InArcPlaneCb(int ok, int item, int) {
  Softkey_SetMenu(Softkey_GetMenu(), SOFTKEY_KEY_NONE);
  if (ok != 0) {
    Record(gTeachIn.end);
    if (item >= 0 && item <= 2) {
      TeachArc(item);
    } else if (item == 3) {
      Popup_MessageBox(TEXT_OTHER_PLANE_REFUSED, 0);
    }
  }
  Popup_ReturnToEditor();
  if (FileMgr_Storage() == STORAGE_USB && gUsbCount.load() < 1) {
    Popup_SetEditorState(POPUP_CANCEL);  // the disk of the edited file is gone
    return;
  }
  WM_SetFocus(Popup_EditorWidget());
}

TeachInPoints Teach_InPoints() { return gTeachIn; }
void Teach_SetInPoints(const TeachInPoints& points) { gTeachIn = points; }
