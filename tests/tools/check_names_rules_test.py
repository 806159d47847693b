#!/usr/bin/env python3
"""tools/check_names.py against planted violations: a small tree holds the
headers the rules read (copied from the repository), and each case adds one
file or line that breaks one rule. The checker must pass the tree as it is
and fail each case with the finding that names it, so a rule that stops
matching fails here instead of passing on a clean tree. The cases call the
checker's findings() in this process (a Python start for each of them cost
more than all the checks together); the clean tree and the first case also
run it as the test registers it, a program whose exit code and output say
what it found."""
import contextlib
import importlib.util
import io
import pathlib
import shutil
import subprocess
import sys
import tempfile

REPO = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parents[2])
CHECKER = REPO / "tools" / "check_names.py"
HEADERS = [
    "core/machine/param_numbers.h",
    "core/machine/error_codes.h",
    "core/machine/machine_state.h",
    "interp/exec/modal_table.h",
    "core/machine/text_numbers.h",
    "ui/softkey_menus.h",
    "ui/app_main.h",
    "ui/palette.h",
    "screens/production/main_screen.h",
]
APPEND = "append"  # the case adds its line to an existing header

# A file that includes a header of a layer above its own: (file, header).
UPWARD_INCLUDES = [
    ("platform/kit/planted.cpp", "platform/paths.h"),
    ("platform/planted.cpp", "core/machine/param_table.h"),
    ("platform/planted.h", "ui/popup.h"),
    ("platform/host/planted.cpp", "ui/app_main.h"),
    ("platform/sim_planted.h", "core/motion/card_segment.h"),
    ("core/control/planted.cpp", "ui/popup.h"),
    ("core/machine/planted.cpp", "screens/production/main_screen.h"),
    ("core/motion/planted.h", "app/start.h"),
    ("interp/exec/planted.cpp", "ui/popup.h"),
    ("interp/run/planted.cpp", "screens/production/main_screen.h"),
    ("planner/planted.cpp", "ui/simview.h"),
    ("planner/planted.h", "screens/management/file_ops.h"),
    ("ui/planted.cpp", "screens/production/main_screen.h"),
    ("ui/planted.h", "app/start.h"),
    ("screens/management/planted.cpp", "app/start.h"),
    ("app/planted.cpp", "tools/nand_table.h"),
    ("core/periph/planted.cpp", "watchdog/check_pid.h"),
    ("ui/planted.cpp", "watchdog/check_pid.h"),
    ("watchdog/planted.cpp", "core/machine/msg_ring.h"),
    # A process entry includes its program's top alone above platform/.
    ("platform/host/parse_main.cpp", "screens/production/main_screen.h"),
    ("platform/target/parse_main.cpp", "core/machine/msg_ring.h"),
    ("platform/host/watchdog_main.cpp", "ui/app_main.h"),
    ("platform/target/watchdog_main.cpp", "core/machine/machine_state.h"),
]

# Includes the layers allow, down or sideways, and the stated exceptions: the
# process entries and the simulated card's records.
ALLOWED_INCLUDES = [
    ("core/machine/planted.cpp", "interp/parse/lang_texts.h"),
    ("interp/exec/planted.cpp", "planner/seg_queue.h"),
    ("planner/planted.cpp", "interp/run/run_thread.h"),
    ("platform/planted.cpp", "platform/kit/GUI.h"),
    ("screens/production/planted.cpp", "screens/management/file_ops.h"),
    ("tools/planted.cpp", "app/start.h"),
    ("bench/planted.cpp", "ui/simview.h"),
    ("platform/host/parse_main.cpp", "ui/app_main.h"),
    ("platform/host/parse_main.cpp", "core/machine/msg_ring.h"),
    ("platform/target/parse_main.cpp", "platform/instance_lock.h"),
    ("platform/target/watchdog_main.cpp", "watchdog/check_pid.h"),
    ("platform/sim_records.h", "core/motion/card_segment.h"),
    ("watchdog/planted.cpp", "platform/paths.h"),
]

# Lines the rules allow where a near one is refused: a key asking the mode's
# owner, start-up registering its observer, the machine asking for its events.
ALLOWED_LINES = [
    ("ui/planted_keys.cpp", "void F() { MachineState_Request(ModeRequest::JogModeKey); }\n"),
    ("app/planted.cpp", "void F() { MachineState_OnModeChange(Screen_ModeChanged); }\n"),
    ("core/control/planted.cpp", "void F() { MachineState_Request(ModeRequest::RunEnded); }\n"),
    ("ui/planted_keys.cpp", "void G() { RunOwner_Event(RunEvent::HoldKey); Alarm_CardStop(); }\n"),
    ("core/machine/run_owner.cpp",
     "void W() { SysVar_Set(SYSVAR_RUN_STATE, -1.0); SysVar_Set(SYSVAR_PAUSE_REQUEST, 0.0); Eeprom_EndRun(); }\n"),
    ("core/machine/eeprom.cpp", "void Eeprom_EndRun() {}\n"),
    ("core/machine/alarm.cpp", "void Alarm_CardStop() { Card_SetControlBit2(1); }\n"),
    ("core/motion/axis_regs.cpp", "void Card_SetControlBit2(int on) { ControlWrite(on != 0 ? 4 : 0); }\n"),
]

# (what breaks the rule, file, text, how, the finding's words)
CASES = [
    *((f"{rel.split('/')[0]}/ includes {header}", rel, f'#include "{header}"\n', None,
       f"{rel}: {rel.split('/')[0]}/ includes a layer above it: {header}") for rel, header in UPWARD_INCLUDES),
    ("a screen's word as extern", "screens/production/planted.h", "extern int gPlanted;\n", None,
     "screens/production/planted.h:1: a module's mutable word declared extern"),
    ("a screen's record included from outside", "app/planted.cpp",
     '#include "screens/production/main_screen_state.h"\n', None,
     "app/planted.cpp: includes screens/production/main_screen_state.h, a module's record"),
    ("a parameter named twice", "core/machine/param_numbers.h",
     "inline constexpr int PARAM_PLANTED = 800;\n", APPEND, "parameter 800 named twice"),
    ("a parameter named outside its header", "core/machine/planted.cpp", "constexpr int PARAM_PLANTED = 12;\n",
     None, "core/machine/planted.cpp: parameter number PARAM_PLANTED = 12 belongs in"),
    ("a parameter read by number", "core/machine/planted.cpp", "double F() { return Param_Get(12); }\n", None,
     "core/machine/planted.cpp:1: parameter read by number: Param_Get(12)"),
    ("an error code named twice", "core/machine/error_codes.h",
     "inline constexpr int32_t ERR_PLANTED = 2;\n", APPEND, "code 2 named twice"),
    ("an error code named outside its header", "interp/exec/planted.cpp", "constexpr int ERR_PLANTED = 2;\n",
     None, "interp/exec/planted.cpp: error code ERR_PLANTED = 2 belongs in"),
    ("a mode named outside its header", "core/control/planted.cpp", "constexpr int MODE_RUN = 8;\n", None,
     "core/control/planted.cpp: machine mode MODE_RUN = 8 belongs in"),
    ("an alarm raised by number", "core/control/planted.cpp",
     "void F() { Alarm_Raise(203, -1, -1, nullptr); }\n", None,
     "core/control/planted.cpp:1: alarm code by number: Alarm_Raise(2"),
    ("an alarm compared by number", "ui/planted.cpp",
     "bool F() { return gLastAlarm.load() == 101; }\n", None,
     "ui/planted.cpp:1: alarm code by number: gLastAlarm.load() == 1"),
    ("a modal group named outside its header", "interp/run/planted.cpp", "constexpr int G_GROUP_PLANE = 2;\n",
     None, "interp/run/planted.cpp: modal group G_GROUP_PLANE = 2 belongs in"),
    ("a modal group by number", "planner/planted.cpp", "int F(const BlockState& b) { return b.modalG[2]; }\n",
     None, "planner/planted.cpp:1: modal group by number: modalG[2]"),
    ("a mode compared by number", "core/control/planted.cpp",
     "bool F() { return gMachineMode.load() == 8; }\n", None,
     "core/control/planted.cpp:1: machine mode by number"),
    ("a text named twice", "core/machine/text_numbers.h", "inline constexpr int TEXT_PLANTED = 110;\n",
     APPEND, "text 110 named twice"),
    ("a text named outside its header", "screens/management/planted.cpp",
     "constexpr int TEXT_PLANTED = 110;\n", None,
     "screens/management/planted.cpp: text number TEXT_PLANTED = 110 belongs in"),
    ("a second name of a text", "core/machine/planted.cpp", "constexpr int kShown = TEXT_PROGRAM_SELECTED;\n",
     None, "core/machine/planted.cpp: kShown is a second name of TEXT_PROGRAM_SELECTED"),
    ("a text shown by number", "planner/planted.cpp", 'const char* F() { return Lang_Text(110); }\n', None,
     "planner/planted.cpp:1: language text by number: Lang_Text(110)"),
    ("a menu chosen by number", "screens/production/planted.cpp", "void F() { Softkey_SetMenu(3, 0); }\n",
     None, "screens/production/planted.cpp:1: softkey menu by number"),
    ("a softkey text base named twice", "ui/softkey_menus.h",
     "enum PlantedBase : int { SOFTKEY_TEXT_PLANTED = 312 };\n", APPEND, "softkey text base 312 named twice"),
    ("a softkey text base that a text name holds", "ui/softkey_menus.h",
     "enum PlantedBase : int { SOFTKEY_TEXT_PLANTED = 110 };\n", APPEND,
     "softkey text base SOFTKEY_TEXT_PLANTED = 110 is text"),
    ("a softkey text base set by number", "screens/management/planted.cpp",
     "void F() { Softkey_SetTextBase(SOFTKEY_MENU_FILES, 572); }\n", None,
     "screens/management/planted.cpp:1: softkey text base by number"),
    ("a menu table row by number", "ui/softkeys.cpp", "SoftkeyMenu gPlanted[] = {{312, {}}};\n", None,
     "ui/softkeys.cpp:1: softkey text base by number"),
    ("ui naming a screen", "ui/planted.cpp", "bool F() { return gScreenIndex.load() == SCREEN_PARAMS; }\n", None,
     "ui/planted.cpp:1: ui/ names a screen: SCREEN_PARAMS"),
    ("ui naming a screen where it once could", "ui/main_loop.cpp",
     "bool F() { return gScreenIndex.load() == SCREEN_MAIN; }\n", None,
     "ui/main_loop.cpp:1: ui/ names a screen: SCREEN_MAIN"),
    ("a menu named outside its header", "screens/production/planted.cpp", "constexpr int kMainMenu = 3;\n",
     None, "screens/production/planted.cpp: softkey menu kMainMenu = 3 belongs in"),
    ("a colour outside the palette", "screens/production/planted.cpp",
     "constexpr GUI_COLOR kPlanted = 0x123456;\n", None,
     "screens/production/planted.cpp: colour kPlanted = 0x123456 belongs in"),
    ("ui naming a screen's item", "ui/planted.cpp", "constexpr int kWorkSet = 2073;\n", None,
     "ui/planted.cpp: kWorkSet = 2073 names a screen's dialog item in ui/"),
    ("a dialog item named in a source file", "screens/production/planted.cpp",
     "constexpr int kIdPlanted = 2999;\n", None,
     "screens/production/planted.cpp: dialog item kIdPlanted = 2999 belongs in the dialog's header"),
    ("a second name of a dialog item", "screens/production/planted.cpp",
     "constexpr int kWindow = MAIN_ID_WINDOW;\n", None,
     "screens/production/planted.cpp: kWindow is a second name of MAIN_ID_WINDOW"),
    ("a dialog item by number", "screens/production/planted.cpp",
     "WM_HWIN F(WM_HWIN h) { return WM_GetDialogItem(h, 2073); }\n", None,
     "screens/production/planted.cpp:1: dialog item by number: WM_GetDialogItem(..., 2073)"),
    ("a run request written directly", "core/control/planted.cpp", "void F() { gRunRequest = 1; }\n", None,
     "core/control/planted.cpp:1: gRunRequest written outside Run_Request/Run_ClearRequest"),
    ("a run request written by a test", "tests/core/planted_test.cpp",
     "void F() { gRunRequest.store(1); }\n", None,
     "tests/core/planted_test.cpp:1: gRunRequest written outside Run_Request/Run_ClearRequest"),
    ("the program path without its lock", "interp/run/planted.cpp",
     "char F() { return gProgramPath[0]; }\n", None,
     "interp/run/planted.cpp:1: gProgramPath used outside Run_SetProgramPath/Run_CopyProgramPath"),
    ("the machine mode set outside its owner", "ui/planted.cpp", "void F() { gMachineMode = MODE_JOG; }\n", None,
     "ui/planted.cpp:1: machine mode written outside its owner"),
    ("the after-run mode stored outside its owner", "core/control/planted.cpp",
     "void F() { gMachineModeAfterRun.store(MODE_STEP); }\n", None,
     "core/control/planted.cpp:1: machine mode written outside its owner"),
    ("the machine mode set by a setter's call", "ui/planted.cpp",
     "void F() { MachineState_SetMode(MODE_AUX_RUN); }\n", None,
     "ui/planted.cpp:1: machine mode setter outside its owner"),
    ("a mode setter declared beside the owner", "core/machine/machine_state.h",
     "void MachineState_ReturnToModeAfterRun();\n", APPEND,
     "its owner (core/machine/machine_state.cpp): ask MachineState_Request: MachineState_ReturnToModeAfterRun("),
    ("a run's end asked for by a screen", "screens/production/planted.cpp",
     "void F() { MachineState_Request(ModeRequest::RunEnded); }\n", None,
     "screens/production/planted.cpp:1: the machine's event asked for by the operator interface"),
    ("a second name of a mode", "screens/production/planted.cpp", "constexpr int kModeKeptByStart = 10;\n", None,
     "screens/production/planted.cpp: machine mode kModeKeptByStart = 10 belongs in"),
    ("the shown screen written outside the screen switch", "screens/management/planted.cpp",
     "void F() { gScreenIndex.store(SCREEN_FILES); }\n", None,
     "screens/management/planted.cpp:1: shown screen written outside the screen switch"),
    ("the shown screen named by a key", "ui/key_commands.cpp", "void F(int n) { gScreenIndex = n; }\n", None,
     "ui/key_commands.cpp:1: shown screen written outside the screen switch"),
    ("the planner's stop set without its alarm", "core/motion/planted.cpp",
     "void F() { gStopRequest.store(1, std::memory_order_release); }\n", None,
     "core/motion/planted.cpp:1: stop or last alarm written outside its owner"),
    ("a stop released outside its owner", "core/control/status_poll.cpp", "void F() { gStopRequest = 0; }\n", None,
     "core/control/status_poll.cpp:1: stop or last alarm written outside its owner"),
    ("the last alarm cleared outside its owner", "core/machine/machine_status.cpp",
     "void F() { gLastAlarm = -1; }\n", None,
     "core/machine/machine_status.cpp:1: stop or last alarm written outside its owner"),
    ("the last alarm set by a screen", "screens/production/planted.cpp",
     "void F(int c) { gLastAlarm.exchange(c); }\n", None,
     "screens/production/planted.cpp:1: stop or last alarm written outside its owner"),
    ("the run state set by a key", "ui/planted.cpp", "void F() { Run_SetState(RunState::Paused); }\n", None,
     "ui/planted.cpp:1: run state, pause request or run end written outside its owner"),
    ("a resume decided by a screen", "screens/production/planted.cpp",
     "void F() { Run_SetPauseRequest(PauseRequest::None); }\n", None,
     "screens/production/planted.cpp:1: run state, pause request or run end written outside its owner"),
    ("the hold key storing the pause request's variable", "ui/planted.cpp",
     "void F() { SysVar_Set(SYSVAR_PAUSE_REQUEST, 1.0); }\n", None,
     "ui/planted.cpp:1: run state, pause request or run end written outside its owner"),
    ("the run state's variable stored by a screen", "screens/production/planted.cpp",
     "void F() { SysVar_Set( SYSVAR_RUN_STATE, -1.0); }\n", None,
     "screens/production/planted.cpp:1: run state, pause request or run end written outside its owner"),
    ("a run's end written by the streaming thread", "core/motion/stream_thread.cpp", "void F() { Eeprom_EndRun(); }\n",
     None, "core/motion/stream_thread.cpp:1: run state, pause request or run end written outside its owner"),
    ("the card's stop bit set by the stop key", "ui/machine_keys.cpp", "void F() { Card_SetControlBit2(1); }\n", None,
     "ui/machine_keys.cpp:1: card's stop bit written outside its owner"),
    ("the card's stop bit cleared by a screen", "screens/production/planted.cpp",
     "void F() { Card_SetControlBit2 (0); }\n", None,
     "screens/production/planted.cpp:1: card's stop bit written outside its owner"),
    ("the card's stop bit cleared by the status poll", "core/control/status_poll.cpp",
     "void F() { Card_SetControlBit2(0); }\n", None,
     "core/control/status_poll.cpp:1: card's stop bit written outside its owner"),
    ("a run state compared by number", "core/motion/planted.cpp", "bool F() { return Run_State() == 1.0; }\n", None,
     "core/motion/planted.cpp:1: run state or pause request by number: Run_State() == 1"),
    ("a pause request's integer part compared by number", "interp/exec/planted.cpp",
     "bool F() { return Run_PauseInt() != 2; }\n", None,
     "interp/exec/planted.cpp:1: run state or pause request by number: Run_PauseInt() != 2"),
]


def make_tree(root):
    for rel in HEADERS:
        dst = root / rel
        dst.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(REPO / rel, dst)


def load_checker():
    spec = importlib.util.spec_from_file_location("check_names", CHECKER)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def check_program(root):
    run = subprocess.run([sys.executable, str(CHECKER), str(root)], capture_output=True, text=True, timeout=120)
    return run.returncode, run.stdout + run.stderr


def check_in_process(checker, root):
    """As the program would exit and print: 1 and the findings, or 0."""
    printed = io.StringIO()
    with contextlib.redirect_stdout(printed):
        found = checker.findings(root)
    return (1 if found else 0), "\n".join(found) + printed.getvalue()


def main():
    failures = []
    checker = load_checker()
    with tempfile.TemporaryDirectory() as tmp:
        clean = pathlib.Path(tmp) / "clean"
        make_tree(clean)
        for rel, header in ALLOWED_INCLUDES:
            path = clean / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            with open(path, "a") as f:
                f.write(f'#include "{header}"\n')
        for rel, line in ALLOWED_LINES:
            path = clean / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            with open(path, "a") as f:
                f.write(line)
        for how, check in (("the program", check_program), ("findings()", lambda root: check_in_process(checker, root))):
            code, out = check(clean)
            if code != 0:
                failures.append(f"the tree without a planted violation (allowed includes and lines only) fails in {how}:\n{out}")
        for n, (what, rel, text, how, finding) in enumerate(CASES):
            root = pathlib.Path(tmp) / f"case{n}"
            make_tree(root)
            path = root / rel
            path.parent.mkdir(parents=True, exist_ok=True)
            with open(path, "a" if how == APPEND else "w") as f:
                f.write(text)
            code, out = check_program(root) if n == 0 else check_in_process(checker, root)
            if code != 1 or finding not in out:
                failures.append(f"{what}: exit {code}, expected the finding '{finding}'; the checker said:\n{out}")
    for f in failures:
        print(f)
    print(f"check_names rules: {len(CASES) - len(failures)} of {len(CASES)} planted violations found"
          if not failures else f"check_names rules: {len(failures)} failure(s)")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
