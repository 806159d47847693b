// Pop-ups of the operator interface: the modal message box and the
// non-modal inputs. Core, interpreter and planner call these from the GUI
// thread and from the program-run thread.
#pragma once

#include <atomic>

// Shows language text n (or the operator message text when n is -1), broken
// into lines at "/", with OK and, when withCancel is not 0, Cancel; switches
// the driver switch off first. Returns 0 for OK, 1 for Cancel once the
// operator closes the box; the calling thread waits until then.
int Popup_MessageBox(int n, int withCancel);

// Replaces the text of the plain text input and puts the cursor at its end
// (the code reader's result, an empty text before a scan).
void Popup_SetText(const char* text);

// The open non-modal pop-up. GUI thread writes it; the USB check reads it.
enum PopupKind : int { POPUP_NONE = 0, POPUP_NUMBER, POPUP_CHOICE, POPUP_EDITOR, POPUP_TEXT };
extern std::atomic<int> gPopupKind;

// Sub-state of the open input of each kind, acted on at the next main-loop
// pass; POPUP_CANCEL closes the input as if the operator had cancelled it.
inline constexpr int POPUP_CANCEL = 8;
void Popup_SetNumberState(int state);
void Popup_SetChoiceState(int state);
void Popup_SetEditorState(int state);
void Popup_SetTextState(int state);
