// The hooks through which the machine core, the interpreter and the planner
// reach the screens and the operator interface, registered as start-up registers them (app/start.cpp
// StartUp_Hooks), for tests that link the core with real or recording
// screens but do not run start-up. Each registers one module's hooks.
#pragma once

#include "core/control/control_loop.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/run_log.h"
#include "interp/exec/macro_vars.h"
#include "interp/run/run_thread.h"
#include "planner/seg_plan.h"
#include "platform/files.h"
#include "screens/management/file_ops.h"
#include "screens/production/main_screen.h"
#include "screens/production/work_list.h"
#include "ui/app_main.h"
#include "ui/popup.h"
#include "ui/simview.h"
#include "ui/softkeys.h"

inline void TestHooks_Clock() { Msg_SetClockHook(App_CopyClockText); }

// Refused outside files named in the message list.
inline void TestHooks_Files() { File_SetRefusalHook(FileOps_NameRefused); }

inline void TestHooks_RunLog() {
  RunLog_SetScreenHooks({.historyChanged = [] {
                           if (Softkey_GetMenu() == SOFTKEY_MENU_HISTORY) MainScr_SetSubState(MAIN_SUB_HISTORY);
                         },
                         .programChanged = MainScr_ClearFields});
}

// The control loop's end of a handwheel-guided run reaches the production
// screen's jog text through the mode's owner, as start-up wires it.
inline void TestHooks_Control() {
  MachineState_OnModeChange([](const ModeChange& c) {
    if (c.manualChosen) MainScr_JogOverrideText();
  });
  Control_SetScreenHooks({.listingChanged = MainScr_ApplyFieldTexts,
                          .drawSegment = SimView_DrawSegment,
                          .nextWorkListProgram = [](char (&path)[WORKLIST_PATH_BUFFER_SIZE]) {
                            return WorkList_Next(path, 1);
                          }});
}

inline void TestHooks_MacroVar() {
  MacroVar_SetScreenHooks({.messageBox = Popup_RunMessageBox, .spindleModeShown = MainScr_ShowSpindleMode});
}

inline void TestHooks_Run() { Interp_SetRunScreenHooks({.toolPathReset = SimView_Init}); }

inline void TestHooks_Plan() { Plan_SetScreenHooks({.drawSegment = SimView_DrawSegment}); }

// Every hook of the program run, as start-up registers them.
inline void TestHooks_ProgramRun() {
  TestHooks_MacroVar();
  TestHooks_Run();
  TestHooks_Plan();
}
