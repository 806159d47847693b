// Recording fake of the editor's status texts.
#include "screens/management/program_editor.h"
#include "tests/fakes/call_log.h"
#include "ui/screen_table.h"

void Editor_ShowLineCol() { FakeCalls_Record("Editor_ShowLineCol"); }
void Editor_ShowShift(int on) { FakeCalls_Record("Editor_ShowShift", {static_cast<double>(on)}); }
void Editor_ShowInsertMode() { FakeCalls_Record("Editor_ShowInsertMode"); }

namespace {
// The fakes above, as the file manager registers the editor's calls.
[[maybe_unused]] const bool kEditorCalls =
    (Screen_RegisterEditor({Editor_ShowLineCol, Editor_ShowShift, Editor_ShowInsertMode}), true);
}  // namespace
