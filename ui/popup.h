// Pop-ups of the operator interface: the modal message box and the
// non-modal inputs. Core, interpreter and planner call these from the GUI
// thread and from the program-run thread.
#pragma once

// Shows language text n (or the operator message text when n is -1), broken
// into lines at "/", with OK and, when withCancel is not 0, Cancel; switches
// the driver switch off first. Returns 0 for OK, 1 for Cancel once the
// operator closes the box; the calling thread waits until then.
int Popup_MessageBox(int n, int withCancel);

// Replaces the text of the plain text input and puts the cursor at its end
// (the code reader's result, an empty text before a scan).
void Popup_SetText(const char* text);
