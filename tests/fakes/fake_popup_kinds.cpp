// Recording fakes of the pop-up kinds' poll handlers (choice list, number
// and text inputs, editor), for tests of the framework's poll alone: each
// records its name in the shared call log.
#include "tests/fakes/call_log.h"
#include "ui/popup.h"

void Popup_NumberTrack() { FakeCalls_Record("Popup_NumberTrack"); }
void Popup_NumberAccept() { FakeCalls_Record("Popup_NumberAccept"); }
void Popup_NumberCancel() { FakeCalls_Record("Popup_NumberCancel"); }
void Popup_ChoiceTrack() { FakeCalls_Record("Popup_ChoiceTrack"); }
void Popup_ChoiceUp() { FakeCalls_Record("Popup_ChoiceUp"); }
void Popup_ChoiceDown() { FakeCalls_Record("Popup_ChoiceDown"); }
void Popup_ChoiceAccept() { FakeCalls_Record("Popup_ChoiceAccept"); }
void Popup_ChoiceCancel() { FakeCalls_Record("Popup_ChoiceCancel"); }
void Popup_EditorTrack() { FakeCalls_Record("Popup_EditorTrack"); }
void Popup_EditorFinish() { FakeCalls_Record("Popup_EditorFinish"); }
void Popup_EditorCancel() { FakeCalls_Record("Popup_EditorCancel"); }
void Popup_TextTrack() { FakeCalls_Record("Popup_TextTrack"); }
void Popup_TextAccept() { FakeCalls_Record("Popup_TextAccept"); }
void Popup_TextCancel() { FakeCalls_Record("Popup_TextCancel"); }
