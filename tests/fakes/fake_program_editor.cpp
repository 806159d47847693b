// Recording fake of the editor's status texts.
#include "screens/management/program_editor.h"
#include "tests/fakes/call_log.h"

void Editor_ShowLineCol() { FakeCalls_Record("Editor_ShowLineCol"); }
void Editor_ShowShift(int on) { FakeCalls_Record("Editor_ShowShift", {static_cast<double>(on)}); }
void Editor_ShowInsertMode() { FakeCalls_Record("Editor_ShowInsertMode"); }
