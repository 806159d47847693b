// What the parameter screen's softkeys do, in any machine state: the group
// list and the import menu are its sub-states, the go-to prompt its number
// input, the export the parameter exchange's.
#include "screens/management/param_softkeys.h"

#include <string>

#include "core/machine/param_exchange.h"
#include "core/machine/text_numbers.h"
#include "screens/management/param_screen.h"
#include "ui/popup.h"
#include "ui/softkeys.h"

namespace {

// The export to the first USB disk and its outcome.
void Export() {
  std::string failed;
  switch (Param_ExportSettingFile(failed)) {
    case PARAM_EXPORTED: Popup_MessageBox(TEXT_EXPORTED, 0); break;
    case PARAM_EXPORT_NO_USB: Popup_MessageBox(TEXT_NO_USB_DISK, 0); break;
    case PARAM_EXPORT_NOT_WRITTEN: Popup_FailureBox(TEXT_NOT_WRITTEN, failed); break;
    default: break;  // the disk's mount is not named yet
  }
}

void ParamKey(int index) {
  switch (index) {
    case 0:
      Softkey_SetMenu(SOFTKEY_MENU_PARAMS, 0);
      ParamScr_SetSubState(PARAMS_SUB_GROUP_LIST);
      break;
    case 1:
      Softkey_SetMenu(SOFTKEY_MENU_PARAMS, 1);
      ParamScr_AskGotoNumber();
      break;
    case 2:
      Export();
      break;
    case 3:
      Softkey_SetMenu(SOFTKEY_MENU_PARAMS, 3);
      ParamScr_SetSubState(PARAMS_SUB_IMPORT_MENU);
      break;
    default:
      break;
  }
}

}  // namespace

void ParamScr_RegisterSoftkeys() {
  Softkey_SetCells(SOFTKEY_MENU_PARAMS, {ParamKey, ParamKey, ParamKey, ParamKey});
}
