// The softkey cells and the screen-choice call that the screens register
// when their windows are made, registered while the test program loads, for
// tests that run the real softkey actions over recording fakes of the
// screens.
#include "screens/management/file_softkeys.h"
#include "screens/management/param_softkeys.h"
#include "screens/management/port_softkeys.h"
#include "screens/management/system_softkeys.h"
#include "screens/production/main_softkeys.h"
#include "tests/fakes/fake_screen_table.h"
#include "ui/app_main.h"

namespace {
[[maybe_unused]] const bool kSoftkeyCells =
    (MainScr_RegisterSoftkeys(), FileMgr_RegisterSoftkeys(), ParamScr_RegisterSoftkeys(), PortScr_RegisterSoftkeys(),
     SysScr_RegisterSoftkeys(), true) &&
    FakeScreen_Set(SCREEN_FILES, &ScreenCalls::chosen, FileMgr_ChooseProgramDir);
}  // namespace
