// What the parameter screen's softkeys do, in any machine state: the group
// list and the import menu are its sub-states, the go-to prompt its number
// input, the export the parameter exchange's.
#include "screens/management/param_softkeys.h"

#include "core/machine/param_exchange.h"
#include "screens/management/param_screen.h"
#include "ui/softkeys.h"

namespace {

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
      Param_ExportSettingFile();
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
