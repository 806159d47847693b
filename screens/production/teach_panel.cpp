// The teach program's step page (softkey menu 25, list 2313) and instruction
// page (menu 26): steps appended, inserted, replaced and deleted in the last
// group of the open program, each instruction edited as the working
// parameters of its type and checked against their limits before it is
// stored.
#include <cmath>
#include <cstdio>
#include <string>

#include "core/machine/param_table.h"
#include "core/machine/text_numbers.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "platform/convert.h"
#include "platform/fmt.h"
#include "platform/kit/LISTVIEW.h"
#include "screens/production/main_screen.h"
#include "screens/production/main_screen_state.h"
#include "screens/production/param_pages.h"
#include "screens/production/teach.h"
#include "ui/palette.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

constexpr int kArcRefused = 21;
constexpr int kMaxInstructionRows = 30;
constexpr int kFirstListedType = 18;  // types from here are not listed
constexpr double kEps = 1e-6;
constexpr char kMilliseconds[] = "\xBA\xC1\xC3\xEB";  // GBK

char gOutOfLimitsText[128];

WM_HWIN Item(int id) { return WM_GetDialogItem(gMainScr.window, id); }
WM_HWIN StepList() { return Item(MAIN_ID_TEACH_STEPS); }
void FocusParamList() { WM_SetFocus(Item(MAIN_ID_SETTING_LIST)); }
int I(float v) { return Conv_TruncI32(static_cast<double>(v)); }

LIST* LastGroup() { return List1_AsList(Teach_Program().tail); }

// The step at the selected row (index row + 1 of the last group); null when
// no row is selected or the step does not exist.
ListNode* SelectedStep(int& row) {
  row = LISTVIEW_GetSel(StepList());
  if (row < 0 || LastGroup() == nullptr) return nullptr;
  return List_GetAt(LastGroup(), row + 1);
}

bool HasRange(int type) {
  return type >= 0 && type < TEACH_TYPE_COUNT &&
         gTeachTypeRange.last[static_cast<size_t>(type)] >= gTeachTypeRange.first[static_cast<size_t>(type)];
}

std::string TypeName(int type) {
  constexpr int kSecondListType = 10;  // the first type of the second list
  if (type >= 0 && type <= 6) return Lang_Text(TEXT_TEACH_TYPE_FIRST + type);
  if (type >= kSecondListType && type <= 17) return Lang_Text(TEXT_TEACH_TYPE2_FIRST + (type - kSecondListType));
  return std::to_string(type);  // 7, 8, 9: written elsewhere, no text of their own
}

void AddStepRow(WM_HWIN list, const TeachStep& s) {
  char number[16];
  std::snprintf(number, sizeof number, "N%03d", TeachStep_Number(s));
  const std::string text = Teach_StepText(s);
  const char* cells[2] = {number, text.c_str()};
  LISTVIEW_AddRow(list, cells);
  const unsigned row = LISTVIEW_GetNumRows(list) - 1;
  for (unsigned col = 0; col < 2; ++col) {
    LISTVIEW_SetItemTextColor(list, col, row, LISTVIEW_CI_UNSEL, PALETTE_ROW_GREEN);
    LISTVIEW_SetItemBkColor(list, col, row, LISTVIEW_CI_UNSEL, GUI_BLACK);
  }
}

// The instruction as the parameters of its type hold it.
TeachStep StepFromParams(int type) {
  TeachStep s{};
  s.type = static_cast<uint8_t>(type);
  if (!HasRange(type)) return s;
  const int first = gTeachTypeRange.first[static_cast<size_t>(type)];
  const int last = gTeachTypeRange.last[static_cast<size_t>(type)];
  for (int k = 0; k <= last - first && k < TEACH_FIELD_COUNT; ++k) {
    s.fields[k] = static_cast<float>(Param_Get(first + k));
  }
  return s;
}

void ShowOutOfLimits(int param) {
  const char* format = Lang_Text(TEXT_TEACH_OUT_OF_LIMITS_FORMAT);
  // A language text is a format only when it holds one integer conversion.
  const std::string text = Fmt_Matches(format, param) ? Fmt_Checked(format, param)
                                                      : std::string(format) + " " + std::to_string(param);
  Fmt_CopyTo(gOutOfLimitsText, sizeof gOutOfLimitsText, text);
  gLangTexts[TEXT_TEACH_OUT_OF_LIMITS].text = gOutOfLimitsText;
  Popup_MessageBox(TEXT_TEACH_OUT_OF_LIMITS, 0);
}

// Number of a new step in the last group; 0 when it would pass 4095.
int NextNumber() {
  LIST* group = LastGroup();
  const int next = group->head == nullptr ? 1 : Teach_MaxStep(group) + 1;
  return next <= TEACH_MAX_STEP_NUMBER ? next : 0;
}

// Stores the checked step by the edit mode; the row to show, or 0 when the
// operator stays on the instruction page.
int Store(TeachStep step) {
  LIST* group = LastGroup();
  int row = -1;
  ListNode* selected = SelectedStep(row);
  if (gMainScr.teachEditMode == 2) {
    if (selected == nullptr) return 0;
    TeachStep old = TeachStep_FromPayload(selected->data);
    // A type without a range keeps its fields rather than losing them.
    if (HasRange(old.type)) std::copy(std::begin(step.fields), std::end(step.fields), std::begin(old.fields));
    selected->data = TeachStep_ToPayload(old);
    return row + 1;
  }
  const int number = NextNumber();
  if (number == 0) return 0;  // the 12-bit number would wrap to 0
  step.word0 = TeachStep_Word0(group->key, number);
  if (gMainScr.teachEditMode == 0) {
    if (List_Append(group, TeachStep_ToPayload(step)) != 0) return 0;
    return List_Count(group);
  }
  if (row < 0) return 1;
  if (List_InsertAt(group, row + 1, TeachStep_ToPayload(step)) != 0) return 0;
  return row + 2;
}

}  // namespace

std::string Teach_StepText(const TeachStep& s) {
  const std::string name = TypeName(s.type);
  char text[160];
  switch (s.type) {
    case 3: std::snprintf(text, sizeof text, "%s   IN%02d   [%d]", name.c_str(), I(s.fields[0]), I(s.fields[1])); break;
    case 4: std::snprintf(text, sizeof text, "%s   OUT%02d   [%d]", name.c_str(), I(s.fields[0]), I(s.fields[1])); break;
    case 5: std::snprintf(text, sizeof text, "%s   N%d ", name.c_str(), I(s.fields[0])); break;
    case 6: std::snprintf(text, sizeof text, "%s   %d%s", name.c_str(), I(s.fields[0]), kMilliseconds); break;
    default: return name;
  }
  return text;
}

void Teach_ShowSteps(int row) {
  if (row == 0) {
    const std::string name = Teach_SelectedFileName();
    if (!name.empty()) {
      std::snprintf(gMainScr.teachPath, sizeof gMainScr.teachPath, "%s/%s", gMainScr.teachDir, name.c_str());
      if (Teach_OpenFile(gMainScr.teachPath) != 0) Popup_MessageBox(TEXT_TEACH_NOT_LOADED, 0);
    }
  }
  Teach_ClearStepList();
  const WM_HWIN list = StepList();
  int rows = 0;
  for (List1Node* g = Teach_Program().head; g; g = g->next) {
    for (ListNode* n = g->list.head; n; n = n->next) {
      const TeachStep s = TeachStep_FromPayload(n->data);
      if (s.type >= kFirstListedType) continue;
      AddStepRow(list, s);
      ++rows;
    }
  }
  gMainScr.focusEnd = rows > 0 ? rows + 9 : 10;
  if (row == 0) {
    gMainScr.focus = 9;
    gMainScr.editing = 0;
    Io_SetEncoderCount(9);
  } else {
    // Deleting the last row asks for the row after it: keep the focus inside.
    gMainScr.focus = (row < rows ? row : (rows > 0 ? rows : 1)) + 8;
    // The idle pass follows the handwheel's count: it must name the row too,
    // or the next pass moves the focus back to where the count was left.
    Io_SetEncoderCount(gMainScr.focus);
  }
  LISTVIEW_SetSel(list, gMainScr.focus - 9);
  MainScr_Refresh();
  WM_SetFocus(list);
  gMainScr.subState = MAIN_SUB_IDLE;
}

void Teach_ListCommand(int key) {
  int row = -1;
  switch (key) {
    case 0:
      gMainScr.teachEditMode = 0;
      gMainScr.subState = MAIN_SUB_TEACH_TYPE;
      return;
    case 1:
      if (SelectedStep(row) != nullptr && List_DeleteAt(LastGroup(), row + 1) == 0) {
        Softkey_SetMenu(SOFTKEY_MENU_TEACH_STEPS, SOFTKEY_KEY_NONE);
        Teach_ShowSteps(row + 1);
      }
      break;
    case 2:
      row = LISTVIEW_GetSel(StepList());
      if (row >= 0) {
        gMainScr.teachEditMode = 1;
        gMainScr.subState = MAIN_SUB_TEACH_TYPE;
        return;
      }
      break;
    case 5: {
      if (Teach_SaveFile(gMainScr.teachPath) != 0) Popup_MessageBox(TEXT_TEACH_NOT_SAVED, 0);
      Teach_ClearStepList();
      Softkey_SetMenu(SOFTKEY_MENU_TEACH_FILES, SOFTKEY_KEY_NONE);
      const WM_HWIN files = Item(MAIN_ID_TEACH_FILES);
      WM_SetFocus(files);
      gMainScr.focusEnd = gMainScr.teachFileCount > 0 ? gMainScr.teachFileCount + 9 : 10;
      gMainScr.focus = LISTVIEW_GetSel(files) + 9;
      Io_SetEncoderCount(gMainScr.focus);
      break;
    }
    default: break;
  }
  gMainScr.subState = MAIN_SUB_IDLE;
}

void Teach_EditCommand(int key) {
  if (key != 5) {
    FocusParamList();
    gMainScr.subState = MAIN_SUB_IDLE;
    return;
  }
  if (MainScr_ParamRowsShown() > kMaxInstructionRows || gMainScr.teachEditMode > 2) {
    Softkey_SetMenu(SOFTKEY_MENU_TEACH_STEPS, SOFTKEY_KEY_NONE);
    Teach_ShowSteps(1);
    return;
  }
  if (gMainScr.teachType < 0 || gMainScr.teachType >= TEACH_TYPE_COUNT || LastGroup() == nullptr || gMainScr.teachEditMode < 0) {
    FocusParamList();
    gMainScr.subState = MAIN_SUB_IDLE;
    return;
  }
  const TeachStep step = StepFromParams(gMainScr.teachType);
  const int r = Teach_ValidateInstr(step);
  if (r >= 1000) ShowOutOfLimits(r);
  if (r == kArcRefused) Popup_MessageBox(TEXT_NO_CENTRE, 0);
  const int show = r == 0 ? Store(step) : 0;
  if (show == 0) {
    FocusParamList();
    gMainScr.subState = MAIN_SUB_IDLE;
    return;
  }
  Softkey_SetMenu(SOFTKEY_MENU_TEACH_STEPS, SOFTKEY_KEY_NONE);
  Teach_ShowSteps(show);
}

int Teach_LoadInstrParams() {
  int row = -1;
  ListNode* node = SelectedStep(row);
  if (node == nullptr) return -1;
  const TeachStep s = TeachStep_FromPayload(node->data);
  gMainScr.teachType = s.type;
  if (s.type >= TEACH_TYPE_COUNT) return -1;
  if (s.type > 12) return 0;
  const int first = gTeachTypeRange.first[s.type];
  const int last = gTeachTypeRange.last[s.type];
  for (int k = 0; k <= last - first && k < TEACH_FIELD_COUNT; ++k) Param_Set(first + k, static_cast<double>(s.fields[k]));
  return 0;
}

int Teach_ValidateInstr(const TeachStep& step) {
  const int type = gMainScr.teachType;
  if (HasRange(type)) {
    for (int p = gTeachTypeRange.first[static_cast<size_t>(type)]; p <= gTeachTypeRange.last[static_cast<size_t>(type)];
         ++p) {
      const ParamRecord& rec = gParamTable[static_cast<size_t>(p)];
      if (rec.group == 0) continue;
      const double v = rec.value.load();
      if (v < rec.min || v > rec.max) return p;
    }
  }
  if (type == 2) {
    const float* f = step.fields;
    if (Teach_CheckArc(f[0], f[1], 0.0f, f[10], f[11], 0.0f, f[5], f[6], 0.0f) == 0) return kArcRefused;
  }
  return 0;
}

int Teach_CheckArc(float x1, float y1, float z1, float x2, float y2, float z2, float x3, float y3, float z3) {
  const auto small = [](float v) { return std::fabs(static_cast<double>(v)) < kEps; };
  const auto same = [&](float dx, float dy, float dz) { return small(dx) && small(dy) && small(dz); };
  const float ax = x2 - x1, ay = y2 - y1, az = z2 - z1;
  const float bx = x3 - x1, by = y3 - y1, bz = z3 - z1;
  if (same(ax, ay, az) || same(bx, by, bz) || same(x3 - x2, y3 - y2, z3 - z2)) return 0;
  const float cx = (ay * bz - az * by) * 10000.0f;
  const float cy = (az * bx - ax * bz) * 10000.0f;
  const float cz = (ax * by - ay * bx) * 10000.0f;
  return same(cx, cy, cz) ? 0 : 1;
}
