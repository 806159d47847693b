// Dialogs of the window kit: a table of rows builds a root window and its
// children; a modal dialog runs until GUI_EndDialog. Only the GUI thread
// delivers keys and paints, so a modal dialog opened by another thread waits
// while the GUI thread's runs serve it.
#pragma once

#include "platform/kit/WM.h"

struct GUI_WIDGET_CREATE_INFO;
// Creates one row: the root (hParent the dialog's parent, at x0 + x, y0 + y)
// or a child of the root (hParent the root, x0 = y0 = 0, in its client area).
using GUI_CREATE_INDIRECT = WM_HWIN(const GUI_WIDGET_CREATE_INFO* info, WM_HWIN hParent, int x0, int y0,
                                    WM_CALLBACK* cb);

struct GUI_WIDGET_CREATE_INFO {
  GUI_CREATE_INDIRECT* pfCreateIndirect;
  const char* pName;  // text or caption
  int Id;
  int x0;
  int y0;
  int xSize;
  int ySize;
  int Flags;  // TEXT/EDIT alignment, FRAMEWIN_CF_ACTIVE; others ignore it
  int Para;   // EDIT: maximum length
};

// Row creators of the seven kinds (EDIT and LISTVIEW live with their widgets).
WM_HWIN WINDOW_CreateIndirect(const GUI_WIDGET_CREATE_INFO* info, WM_HWIN hParent, int x0, int y0, WM_CALLBACK* cb);
WM_HWIN FRAMEWIN_CreateIndirect(const GUI_WIDGET_CREATE_INFO* info, WM_HWIN hParent, int x0, int y0,
                                WM_CALLBACK* cb);
WM_HWIN TEXT_CreateIndirect(const GUI_WIDGET_CREATE_INFO* info, WM_HWIN hParent, int x0, int y0, WM_CALLBACK* cb);
WM_HWIN BUTTON_CreateIndirect(const GUI_WIDGET_CREATE_INFO* info, WM_HWIN hParent, int x0, int y0, WM_CALLBACK* cb);
WM_HWIN LISTBOX_CreateIndirect(const GUI_WIDGET_CREATE_INFO* info, WM_HWIN hParent, int x0, int y0,
                               WM_CALLBACK* cb);
WM_HWIN EDIT_CreateIndirect(const GUI_WIDGET_CREATE_INFO* info, WM_HWIN hParent, int x0, int y0, WM_CALLBACK* cb);
WM_HWIN LISTVIEW_CreateIndirect(const GUI_WIDGET_CREATE_INFO* info, WM_HWIN hParent, int x0, int y0,
                                WM_CALLBACK* cb);

// Creates the rows, makes cb the root's callback and sends it WM_INIT_DIALOG.
// Returns the root, or 0 (nothing left behind) when a row cannot be made.
WM_HWIN GUI_CreateDialogBox(const GUI_WIDGET_CREATE_INFO* table, int numItems, WM_CALLBACK* cb, WM_HWIN hParent,
                            int x0, int y0);
// Creates the dialog, focuses its root and waits until GUI_EndDialog: on the
// GUI thread it runs the kit between idle waits; elsewhere it only waits. The
// whole kit lock depth of the caller is released while it waits. Then the
// dialog is deleted and the focus goes back where it was (if that window
// still lives). Returns the value given to GUI_EndDialog, -1 when the dialog
// could not be made or was deleted from outside.
int GUI_ExecDialogBox(const GUI_WIDGET_CREATE_INFO* table, int numItems, WM_CALLBACK* cb, WM_HWIN hParent, int x0,
                      int y0);
// Ends the dialog that h (the root or any of its windows) belongs to: a modal
// one returns r from its GUI_ExecDialogBox; another is deleted. Any thread.
void GUI_EndDialog(WM_HWIN h, int r);
