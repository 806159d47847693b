// Dialogs: creation from a table of rows, the modal loop and its end. Modal
// entries form a stack; keys go to the newest open one (Kit_KeyTarget).
#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "platform/kit/DIALOG.h"
#include "platform/kit/KitPort.h"
#include "platform/kit/kit_internal.h"
#include "platform/kit/wm_internal.h"

namespace {

struct ModalEntry {
  WM_HWIN root = 0;
  bool done = false;
  int result = -1;
};

// Under the kit lock. Entries are shared so a waiting thread keeps its own
// while others come and go.
std::vector<std::shared_ptr<ModalEntry>> gModals;
std::vector<WM_HWIN> gDialogRoots;  // roots of every dialog made

bool BelongsTo(WM_HWIN root, WM_HWIN h) {
  for (const KitWindow* w = Kit_Window(h); w != nullptr; w = Kit_Window(w->parent)) {
    if (w->handle == root) return true;
  }
  return false;
}

// Releases the calling thread's whole lock depth for one idle wait.
void IdleUnlocked() {
  const int depth = GUI_LockDepth();
  for (int i = 0; i < depth; ++i) GUI_Unlock();
  if (const GUI_OS_PORT* port = Kit_OsPort(); port != nullptr && port->ExecIdle != nullptr) {
    port->ExecIdle();
  } else {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  for (int i = 0; i < depth; ++i) GUI_Lock();
}

}  // namespace

WM_HWIN Kit_TopModalRoot() {
  for (auto it = gModals.rbegin(); it != gModals.rend(); ++it) {
    if (!(*it)->done && Kit_Window((*it)->root) != nullptr) return (*it)->root;
  }
  return 0;
}

void Kit_DialogReset() {
  gModals.clear();
  gDialogRoots.clear();
}

WM_HWIN GUI_CreateDialogBox(const GUI_WIDGET_CREATE_INFO* table, int numItems, WM_CALLBACK* cb, WM_HWIN hParent,
                            int x0, int y0) {
  if (table == nullptr || numItems < 1 || table[0].pfCreateIndirect == nullptr) return 0;
  KitLock lock;
  const WM_HWIN root = table[0].pfCreateIndirect(&table[0], hParent, x0, y0, nullptr);
  if (root == 0) return 0;
  for (int i = 1; i < numItems; ++i) {
    const GUI_WIDGET_CREATE_INFO& row = table[i];
    if (row.pfCreateIndirect == nullptr || row.pfCreateIndirect(&row, root, 0, 0, nullptr) == 0) {
      WM_DeleteWindow(root);
      return 0;
    }
  }
  std::erase_if(gDialogRoots, [](WM_HWIN h) { return Kit_Window(h) == nullptr; });
  gDialogRoots.push_back(root);
  WM_SetCallback(root, cb);
  WM_MESSAGE msg;
  msg.MsgId = WM_INIT_DIALOG;
  msg.hWinSrc = root;
  WM_SendMessage(root, &msg);
  return root;
}

int GUI_ExecDialogBox(const GUI_WIDGET_CREATE_INFO* table, int numItems, WM_CALLBACK* cb, WM_HWIN hParent, int x0,
                      int y0) {
  KitLock lock;
  const WM_HWIN root = GUI_CreateDialogBox(table, numItems, cb, hParent, x0, y0);
  if (root == 0) return -1;
  auto entry = std::make_shared<ModalEntry>();
  entry->root = root;
  gModals.push_back(entry);
  const WM_HWIN savedFocus = WM_GetFocussedWindow();
  WM_SetFocus(root);
  const bool guiThread = GUI_IsGuiThread();
  // The handles are checked again after every run and wait: other threads
  // and handlers may delete windows meanwhile.
  while (!entry->done && WM_IsWindow(root)) {
    if (guiThread) GUI_Exec();
    if (entry->done || !WM_IsWindow(root)) break;
    IdleUnlocked();
  }
  std::erase(gModals, entry);
  WM_DeleteWindow(root);
  if (WM_IsWindow(savedFocus)) WM_SetFocus(savedFocus);
  return entry->done ? entry->result : -1;
}

void GUI_EndDialog(WM_HWIN h, int r) {
  KitLock lock;
  if (Kit_Window(h) == nullptr) return;
  for (auto it = gModals.rbegin(); it != gModals.rend(); ++it) {
    ModalEntry& e = **it;
    if (!e.done && BelongsTo(e.root, h)) {
      e.done = true;
      e.result = r;
      return;
    }
  }
  // Not modal: the dialog goes at once.
  for (WM_HWIN root : gDialogRoots) {
    if (BelongsTo(root, h)) {
      WM_DeleteWindow(root);
      return;
    }
  }
  WM_DeleteWindow(h);
}
