#!/usr/bin/env python3
"""Checks that every parameter number, error and alarm code, machine mode,
language text number, softkey menu, addressed dialog item, screen colour
and modal group is named once, in its one header, that no code reads a
parameter, shows a text, chooses a menu or its label texts, compares a
machine mode, raises or compares an alarm or picks a modal group's slot by
a bare number, that the machine mode words, the shown screen, the stop and
the last alarm have one writer each, as do the run state, the pause request,
the EEPROM's run end and the card's stop bit, that the run state and the
pause request are compared by name,
that every folder includes its own layer and the layers below only (LAYERS;
a process entry its program's top besides) and ui/ names no screen by its
number, and that a screen and the pop-ups keep their words in their record
(no mutable extern in their headers but the record's, which only their own
files include). Run from anywhere with the
repository root as argument (default: this file's parent folder); exits 1
and lists every finding when one is found. Registered as a test."""
import pathlib
import re
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent  # the tree checked; findings() sets it
SOURCE_DIRS = ["core", "interp", "planner", "platform", "screens", "ui", "app", "tools", "bench", "fuzz"]

PARAM_HEADER = "core/machine/param_numbers.h"
# Named constants that hold a count or a size next to parameter numbers.
NOT_A_NUMBER = re.compile(r"_(COUNT|SIZE|FIRST|OFFSET)$|_REG_|^kParamsMirrored$")
PARAM_LIKE = re.compile(r"^(PARAM_\w+|TRIPLE_\w+|\w+_PARAM_\w+|kParam\w+|P_[A-Z0-9_]+)$")
DEFINITION = re.compile(r"constexpr\s+(?:int|int32_t|std::array<int,\s*\d+>)\s+(\w+)\s*(?:=\s*([^;]*);|\{([^}]*)\})")
PARAM_CALL = re.compile(r"\bParam_(?:Get|Int|Set)\(")


def sources():
    for d in SOURCE_DIRS:
        for p in sorted((ROOT / d).rglob("*")):
            if p.suffix in (".cpp", ".h") and p.is_file():
                yield p


def strip_comments(text):
    text = re.sub(r"/\*.*?\*/", "", text, flags=re.S)
    return re.sub(r"//[^\n]*", "", text)


def first_argument(text, start):
    depth, i = 1, start
    while i < len(text) and depth > 0:
        c = text[i]
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        elif c == "," and depth == 1:
            break
        i += 1
    return text[start:i - (1 if depth == 0 else 0)].strip()


def bare_number(arg):
    """True when the argument names a parameter by a literal: a literal alone
    or first, or an offset of 3 and more that no named base carries."""
    if re.match(r"^\d", arg):
        return True
    if re.search(r"\b(PARAM|TRIPLE)_", arg):
        return False
    reduced = re.sub(r"\d+\s*\*|\*\s*\d+", "", arg)  # strides of 5k + a, 3a
    return any(int(n) >= 3 for n in re.findall(r"\b\d+\b", reduced))


def check_params(findings):
    header = strip_comments((ROOT / PARAM_HEADER).read_text())
    seen = {}
    for m in DEFINITION.finditer(header):
        for v in re.findall(r"\d+", m.group(2) or m.group(3)):
            if v in seen:
                findings.append(f"{PARAM_HEADER}: parameter {v} named twice ({seen[v]}, {m.group(1)})")
            seen[v] = m.group(1)
    for path in sources():
        rel = path.relative_to(ROOT).as_posix()
        if rel == PARAM_HEADER:
            continue
        text = strip_comments(path.read_text(errors="replace"))
        for m in DEFINITION.finditer(text):
            name, value = m.group(1), (m.group(2) or m.group(3) or "")
            if PARAM_LIKE.match(name) and not NOT_A_NUMBER.search(name) and re.match(r"^[\d\s,]+$", value):
                findings.append(f"{rel}: parameter number {name} = {value.strip()} belongs in {PARAM_HEADER}")
        for m in PARAM_CALL.finditer(text):
            arg = first_argument(text, m.end())
            if bare_number(arg):
                line = text.count("\n", 0, m.start()) + 1
                findings.append(f"{rel}:{line}: parameter read by number: {m.group(0)}{arg})")


ERROR_HEADER = "core/machine/error_codes.h"
MODE_HEADER = "core/machine/machine_state.h"
MODAL_HEADER = "interp/exec/modal_table.h"
MODAL_NAME = re.compile(r"^(?:[GM]_GROUP_\w+|\w*COMP_GROUP|MODAL_[GM]_GROUPS)$")
# A modal group's slot of the block state by a literal index.
MODAL_INDEX = re.compile(r"\b(?:gModalG|gPrevModalG|gModalM|gBlockM|modalG|prevG|modalM|savedG)\s*\[\s*\d+\s*\]")
ERROR_LIKE = re.compile(r"^(\w*_)?(ERR|ALARM)_\w+$|^k?Err\w+$|^\w*STOP(PED)?$")
NOT_AN_ERROR = re.compile(r"_(COUNT|SIZE|FIRST|LAST|MS|US|BIT|MASK|OFFSET)$|^MODBUS_|^ALARM_TEXT_SIZE$")
MODE_NAMES = re.compile(r"^(\w*_)?MODE_(JOG|STEP|HANDWHEEL|HALF_SHIFT|RUN|PREVIEW|GUIDED_RUN|RUN_KEPT|AUX_RUN|CONTINUOUS|PROGRAM_RUN)$"
                        r"|^k\w*Mode$|^kMode[A-Z]\w*$")
MODE_LITERAL = re.compile(r"gMachineMode(?:AfterRun)?(?:\.load\([^)]*\))?\s*(?:==|!=|=)\s*-?\d")
# An alarm raised, looked up or compared by a literal code (-1, "none", is
# not a code).
ALARM_LITERAL = re.compile(
    r"\b(?:Alarm_(?:Raise|RaiseDetail|FindRow|BuiltinClass)|Interp_ReportError(?:Detail)?|StepError)\(\s*\d"
    r"|\bgLastAlarm(?:\.load\([^)]*\))?\s*(?:==|!=|=)\s*\d|\bgLastAlarm\.(?:store|exchange)\(\s*\d"
    r"|\b\d+\s*(?:==|!=)\s*gLastAlarm\b")


def check_codes(findings):
    header = strip_comments((ROOT / ERROR_HEADER).read_text())
    seen = {}
    for m in re.finditer(r"constexpr\s+int32_t\s+(\w+)\s*=\s*(\d+)", header):
        if m.group(2) in seen:
            findings.append(f"{ERROR_HEADER}: code {m.group(2)} named twice ({seen[m.group(2)]}, {m.group(1)})")
        seen[m.group(2)] = m.group(1)
    for path in sources():
        rel = path.relative_to(ROOT).as_posix()
        if rel in (ERROR_HEADER, MODE_HEADER):
            continue
        text = strip_comments(path.read_text(errors="replace"))
        for m in DEFINITION.finditer(text):
            name, value = m.group(1), (m.group(2) or "").strip()
            if not re.match(r"^-?\d+$", value):
                continue
            if ERROR_LIKE.match(name) and not NOT_AN_ERROR.search(name) and value in seen:
                findings.append(f"{rel}: error code {name} = {value} belongs in {ERROR_HEADER} ({seen[value]})")
            if MODE_NAMES.match(name):
                findings.append(f"{rel}: machine mode {name} = {value} belongs in {MODE_HEADER}")
            if MODAL_NAME.match(name) and rel != MODAL_HEADER:
                findings.append(f"{rel}: modal group {name} = {value} belongs in {MODAL_HEADER}")
        for m in MODAL_INDEX.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            findings.append(f"{rel}:{line}: modal group by number: {m.group(0)}")
        for m in MODE_LITERAL.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            findings.append(f"{rel}:{line}: machine mode by number: {m.group(0)}")
        for m in ALARM_LITERAL.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            findings.append(f"{rel}:{line}: alarm code by number: {m.group(0)}")


TEXT_HEADER = "core/machine/text_numbers.h"
MENU_HEADER = "ui/softkey_menus.h"
TEXT_LIKE = re.compile(r"^(\w+_)?TEXT(_\w+)?$|^MSG_\w+$|^k(Text|Box)[A-Z0-9]\w*$|^k\w+Text$")
NOT_A_TEXT = re.compile(r"_(SIZE|MAX|COUNT|KEEP|FIRST|LAST|LEN|CHARS|ID)$|^CLEAR_TEXT_VALUE$|_ID_|(X|Y|Width|Height|Centre|VCenter)$")
TEXT_DIRS = ("core/", "interp/", "planner/", "tools/", "bench/", "fuzz/", "ui/", "screens/")
# Calls whose first argument is a language text number.
TEXT_CALL = re.compile(r"\b(?:Lang_Text|Popup_MessageBox|Popup_OpenTitledText)\(")
MENU_LIKE = re.compile(r"^k\w*Menu\w*$|^\w*_MENU_\w+$")
NOT_A_MENU = re.compile(r"(X|Y|Width|Height|Item\w*|Bits|_COUNT|_ITEMS)$")
MENU_CALL = re.compile(r"\bSoftkey_SetMenu\(\s*\d")
# A menu's first label text: named in the menu header (SOFTKEY_TEXT_*), set
# by name in the menu table and by Softkey_SetTextBase.
MENU_BASE_DEF = re.compile(r"\b(SOFTKEY_TEXT_\w+)\s*=\s*(\d+)\b")
MENU_TABLE = "ui/softkeys.cpp"
MENU_TABLE_ROW = re.compile(r"\{\s*\d+\s*,\s*\{")
MENU_BASE_CALL = re.compile(r"\bSoftkey_SetTextBase\(\s*[^,()]+,\s*\d")
PALETTE_HEADER = "ui/palette.h"
COLOUR_DEF = re.compile(r"constexpr\s+(?:GUI_COLOR|uint32_t|unsigned)\s+(\w+)\s*=\s*(0x[0-9A-Fa-f]{6})\s*;")
ALIAS = re.compile(r"constexpr\s+int\s+(\w+)\s*=\s*([A-Za-z_]\w*)\s*;")


def check_texts(findings):
    """Language text numbers, softkey menus and the screens' colours are
    named once, in their header, and used by name, never by a literal number
    or a local second name."""
    header = strip_comments((ROOT / TEXT_HEADER).read_text())
    seen = {}
    for m in re.finditer(r"constexpr\s+int\s+(\w+)\s*=\s*(\d+)", header):
        if NOT_A_TEXT.search(m.group(1)) and m.group(1).endswith("_COUNT"):
            continue
        if m.group(2) in seen:
            findings.append(f"{TEXT_HEADER}: text {m.group(2)} named twice ({seen[m.group(2)]}, {m.group(1)})")
        seen[m.group(2)] = m.group(1)
    names = set(seen.values())
    menu_header = strip_comments((ROOT / MENU_HEADER).read_text())
    menus = set(re.findall(r"\b(SOFTKEY_MENU_\w+)\s*=", menu_header))
    # A text base shared by two menus is one name used twice, never two
    # names of one number, nor a number the text header names already.
    bases = {}
    for m in MENU_BASE_DEF.finditer(menu_header):
        name, value = m.group(1), m.group(2)
        if value in bases:
            findings.append(f"{MENU_HEADER}: softkey text base {value} named twice ({bases[value]}, {name})")
        elif value in seen:
            findings.append(f"{MENU_HEADER}: softkey text base {name} = {value} is text {seen[value]}")
        bases[value] = name
    for path in sources():
        rel = path.relative_to(ROOT).as_posix()
        if rel in (TEXT_HEADER, MENU_HEADER) or not rel.startswith(TEXT_DIRS):
            continue
        text = strip_comments(path.read_text(errors="replace"))
        for m in DEFINITION.finditer(text):
            name, value = m.group(1), (m.group(2) or "").strip()
            if not re.match(r"^\d+$", value):
                continue
            if TEXT_LIKE.match(name) and not NOT_A_TEXT.search(name):
                findings.append(f"{rel}: text number {name} = {value} belongs in {TEXT_HEADER}")
            if rel.startswith(("screens/", "ui/")) and MENU_LIKE.match(name) and not NOT_A_MENU.search(name):
                findings.append(f"{rel}: softkey menu {name} = {value} belongs in {MENU_HEADER}")
        for m in ALIAS.finditer(text):
            if m.group(2) in names or m.group(2) in menus:
                findings.append(f"{rel}: {m.group(1)} is a second name of {m.group(2)}")
        for m in TEXT_CALL.finditer(text):
            arg = first_argument(text, m.end())
            if re.search(r"(?<![\w.])\d{2,}\b|^\d+$", arg):
                line = text.count("\n", 0, m.start()) + 1
                findings.append(f"{rel}:{line}: language text by number: {m.group(0)}{arg})")
        for m in MENU_CALL.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            findings.append(f"{rel}:{line}: softkey menu by number: {m.group(0)}")
        base_uses = list(MENU_BASE_CALL.finditer(text))
        if rel == MENU_TABLE:
            base_uses += list(MENU_TABLE_ROW.finditer(text))
        for m in base_uses:
            line = text.count("\n", 0, m.start()) + 1
            findings.append(f"{rel}:{line}: softkey text base by number: {m.group(0)}")
        if rel.startswith(("screens/", "ui/")) and rel != PALETTE_HEADER:
            for m in COLOUR_DEF.finditer(text):
                findings.append(f"{rel}: colour {m.group(1)} = {m.group(2)} belongs in {PALETTE_HEADER}")


DIALOG_DIRS = ("screens/", "ui/")
ID_LIKE = re.compile(r"^k\w*Id(?:[A-Z0-9]\w*)?$|^\w+_ID(?:_\w+)?$")
SCREEN_ITEM_FIRST = 2048  # the screens' dialog items are numbered from here
ID_HEADER_DEF = re.compile(r"\b(\w+_ID(?:_\w+)?)\s*=\s*\d+")
ID_CALL = re.compile(r"\bWM_GetDialogItem\(")


def check_dialog_items(findings):
    """Dialog item ids the code addresses are named once, in the dialog's
    header (screens/ and ui/): no local constant for an id in a source file,
    no second name of a header's id and no WM_GetDialogItem by a literal;
    ui/ names no screen's item at all (the code that writes a screen's
    items lives with the screen).
    The dialog resource tables keep the numbers of the items no code
    addresses."""
    ids = set()
    for path in sources():
        rel = path.relative_to(ROOT).as_posix()
        if rel.startswith(DIALOG_DIRS) and path.suffix == ".h":
            ids.update(ID_HEADER_DEF.findall(strip_comments(path.read_text(errors="replace"))))
    screen_items = set()
    for path in sources():
        rel = path.relative_to(ROOT).as_posix()
        if rel.startswith("screens/") and path.suffix == ".h":
            text = strip_comments(path.read_text(errors="replace"))
            screen_items.update(int(v) for v in re.findall(r"\b\w+_(?:ID|ITEM)(?:_\w+)?\s*=\s*(\d+)", text))
    for path in sources():
        rel = path.relative_to(ROOT).as_posix()
        if not rel.startswith(DIALOG_DIRS):
            continue
        text = strip_comments(path.read_text(errors="replace"))
        if rel.startswith("ui/") and path.suffix == ".cpp" and "CreateIndirect" not in text:
            # ui/ writes no screen's item: outside a file that makes a dialog
            # of its own, a number a screen's dialog header names, under any
            # local name, is a finding.
            for m in DEFINITION.finditer(text):
                value = (m.group(2) or "").strip()
                if re.match(r"^\d+$", value) and int(value) >= SCREEN_ITEM_FIRST and int(value) in screen_items:
                    findings.append(f"{rel}: {m.group(1)} = {value} names a screen's dialog item in ui/")
        if path.suffix == ".cpp":
            for m in DEFINITION.finditer(text):
                if ID_LIKE.match(m.group(1)) and re.match(r"^\d+$", (m.group(2) or "").strip()):
                    findings.append(f"{rel}: dialog item {m.group(1)} = {m.group(2).strip()} belongs in the dialog's header")
        for m in ALIAS.finditer(text):
            if m.group(2) in ids:
                findings.append(f"{rel}: {m.group(1)} is a second name of {m.group(2)}")
        for m in ID_CALL.finditer(text):
            rest = text[m.end():m.end() + 200]
            depth, i = 1, 0
            while i < len(rest) and not (depth == 1 and rest[i] == ","):
                depth += {"(": 1, ")": -1}.get(rest[i], 0)
                i += 1
            arg = first_argument(rest, i + 1) if i < len(rest) else ""
            if re.match(r"^\d", arg):
                line = text.count("\n", 0, m.start()) + 1
                findings.append(f"{rel}:{line}: dialog item by number: WM_GetDialogItem(..., {arg})")


RUN_OWNER = "core/machine/run_owner.cpp"
RUN_WRITE = re.compile(r"gRunRequest\s*(?:=(?!=)|\.store\(|\.exchange\(|\.compare_exchange)")


def check_run_requests(findings):
    """gRunRequest is written only by Run_Request (core/machine/run_owner.cpp)
    and Run_ClearRequest (core/machine/machine_state.cpp): a run starts and
    ends in one place."""
    for path in list(sources()) + sorted((ROOT / "tests").rglob("*.[ch]*")):
        rel = path.relative_to(ROOT).as_posix()
        if rel in ("core/machine/machine_state.cpp", RUN_OWNER) or path.suffix not in (".cpp", ".h"):
            continue
        text = strip_comments(path.read_text(errors="replace"))
        for m in RUN_WRITE.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            findings.append(f"{rel}:{line}: gRunRequest written outside Run_Request/Run_ClearRequest")


MODE_OWNER = "core/machine/machine_state.cpp"
MODE_WRITE = re.compile(r"(?:\+\+|--)\s*gMachineMode(?:AfterRun)?\b|\bgMachineMode(?:AfterRun)?\s*"
                        r"(?:=(?!=)|[-+*/%&|^]=|\+\+|--|\.store\(|\.exchange\(|\.compare_exchange|\.fetch_)")


def find_outside(findings, pattern, owner, what):
    """Every match of pattern in the controller, benchmarks and tools,
    outside the owner file, is a finding: what, with the matched text."""
    for path in sources():
        rel = path.relative_to(ROOT).as_posix()
        if rel == owner:
            continue
        text = strip_comments(path.read_text(errors="replace"))
        for m in pattern.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            findings.append(f"{rel}:{line}: {what}: {m.group(0).strip()}")


# A call or declaration of a mode setter: any MachineState_ call that names
# a mode but the request and the observers' registration. The owner decides;
# a setter that anyone may call is no owner.
MODE_SETTER = re.compile(r"\bMachineState_(?!Request\b|OnModeChange\b)\w*Mode\w*\s*\(")
# The machine's own events: the operator interface asks for transitions and
# draws them, it never ends a run or resets the machine in the mode's name.
MODE_EVENT = re.compile(r"\bModeRequest::(?:RunEnded|GuidedRunEnded|IdleReset)\b")


def check_mode_owner(findings):
    """gMachineMode and gMachineModeAfterRun have one writer, their owner
    (MachineState_Request, and Run_Request with a run's mode request, in
    core/machine/machine_state.cpp), which decides every transition; no
    other file declares or calls a mode setter, and ui/ and screens/ ask for
    no event of the machine (a run's end, the idle reset). Everything else
    reads the words. Tests set them up directly before their threads run."""
    find_outside(findings, MODE_WRITE, MODE_OWNER, f"machine mode written outside its owner ({MODE_OWNER})")
    find_outside(findings, MODE_SETTER, MODE_OWNER,
                 f"machine mode setter outside its owner ({MODE_OWNER}): ask MachineState_Request")
    for path in sources():
        rel = path.relative_to(ROOT).as_posix()
        if rel.startswith(("ui/", "screens/")):
            text = strip_comments(path.read_text(errors="replace"))
            for m in MODE_EVENT.finditer(text):
                line = text.count("\n", 0, m.start()) + 1
                findings.append(f"{rel}:{line}: the machine's event asked for by the operator interface: {m.group(0)}")


SCREEN_SWITCH = "ui/app_main.cpp"
SCREEN_INDEX_WRITE = re.compile(r"(?:\+\+|--)\s*gScreenIndex\b|\bgScreenIndex\s*"
                                r"(?:=(?!=)|[-+*/%&|^]=|\+\+|--|\.store\(|\.exchange\(|\.compare_exchange|\.fetch_)")


def check_screen_index(findings):
    """gScreenIndex, the screen shown, is written by the screen switch alone
    (App_ShowScreen and App_NameShownScreen in
    ui/app_main.cpp); screens and keys ask it. Tests set it up directly."""
    find_outside(findings, SCREEN_INDEX_WRITE, SCREEN_SWITCH, f"shown screen written outside the screen switch ({SCREEN_SWITCH})")


STOP_OWNER = "core/machine/alarm.cpp"
STOP_WRITE = re.compile(r"(?:\+\+|--)\s*(?:gStopRequest|gLastAlarm)\b|\b(?:gStopRequest|gLastAlarm)\s*"
                        r"(?:=(?!=)|[-+*/%&|^]=|\+\+|--|\.store\(|\.exchange\(|\.compare_exchange|\.fetch_)")
# The benchmark and the fuzz target stand in for the machine around the
# interpreter they drive, as the tests do: they set the stop up directly.
STOP_STAND_INS = ("bench/", "fuzz/")


def check_stop_owner(findings):
    """gStopRequest and gLastAlarm, the stop and the last alarm, are written
    by the alarm module alone (core/machine/alarm.cpp: Alarm_Raise and the
    calls that end an alarm), so every stop comes with its number, its ring
    line and the card's stop. Tests, the benchmark and the fuzz target set
    them up directly."""
    found = []
    find_outside(found, STOP_WRITE, STOP_OWNER, f"stop or last alarm written outside its owner ({STOP_OWNER})")
    findings.extend(f for f in found if not f.startswith(STOP_STAND_INS))


# The run's owner writes the run state, the pause request and the EEPROM's
# run end; the alarm module the card's stop bit (control bit 2). A setter's
# call, a store by the word's name or the end's call outside them is a
# second writer.
RUN_WORD_WRITE = re.compile(r"\bRun_Set(?:State|PauseRequest)\s*\(|\bSysVar_Set\s*\(\s*SYSVAR_(?:RUN_STATE|PAUSE_REQUEST)\b"
                            r"|\bEeprom_EndRun\s*\(")
RUN_WORD_HOMES = (RUN_OWNER, "core/machine/eeprom.cpp", "core/machine/eeprom.h")
CARD_STOP_WRITE = re.compile(r"\bCard_SetControlBit2\s*\(")
CARD_STOP_HOMES = (STOP_OWNER, "core/motion/axis_regs.cpp", "core/motion/axis_regs.h")


def find_outside_homes(findings, pattern, homes, what):
    """find_outside with the owner and the files that define what it calls."""
    found = []
    for owner in homes[:1]:
        find_outside(found, pattern, owner, what)
    findings.extend(f for f in found if not f.startswith(tuple(h + ":" for h in homes)))


def check_run_owner(findings):
    """The run state (#1630), the pause request (#1620) and the EEPROM's run
    end are written by the run's owner alone (core/machine/run_owner.cpp:
    RunOwner_Event), the card's stop bit by the alarm module alone
    (core/machine/alarm.cpp), in the controller, benchmarks and tools.
    Threads, keys and screens tell the owner what happened; a program's own
    store in #1620 or #1630 goes through its system variable by number.
    Tests set the words up through tests/support/run_words.h."""
    find_outside_homes(findings, RUN_WORD_WRITE, RUN_WORD_HOMES,
                       f"run state, pause request or run end written outside its owner ({RUN_OWNER}): tell RunOwner_Event")
    find_outside_homes(findings, CARD_STOP_WRITE, CARD_STOP_HOMES,
                       f"card's stop bit written outside its owner ({STOP_OWNER}): ask Alarm_CardStop")


RUN_WORD_BY_NUMBER = re.compile(r"\bRun_(?:State|PauseRequest|StateInt|PauseInt)\([^()]*\)\s*(?:[=!<>]=|<|>)\s*-?\d")


def check_run_words(findings):
    """The run state (#1630) and the pause request (#1620) are compared by
    their names (RunState, PauseRequest in core/machine/machine_state.h),
    never with a bare number, in the controller, benchmarks and tools."""
    find_outside(findings, RUN_WORD_BY_NUMBER, MODE_HEADER, "run state or pause request by number")


PROGRAM_PATH = re.compile(r"\bgProgramPath\b")


def check_program_path(findings):
    """The controller reaches gProgramPath only through Run_SetProgramPath,
    Run_CopyProgramPath and Run_ProgramPath (core/machine/machine_state.cpp),
    which take its lock: writers and readers sit on several threads. Tests
    and tools set it up directly before their threads run."""
    for path in sources():
        rel = path.relative_to(ROOT).as_posix()
        if rel in ("core/machine/machine_state.cpp", "core/machine/machine_state.h"):
            continue
        text = strip_comments(path.read_text(errors="replace"))
        for m in PROGRAM_PATH.finditer(text):
            line = text.count("\n", 0, m.start()) + 1
            findings.append(f"{rel}:{line}: gProgramPath used outside Run_SetProgramPath/Run_CopyProgramPath")


# Layers, from the bottom: the window kit (platform/kit/), the rest of
# platform/, the machine half (core/, interp/ and planner/, which call each
# other both ways and so form one layer), ui/, the screens (both folders, one
# layer), app/ (start-up, which alone knows them all), and on top the host
# programs (tools/, bench/, fuzz/). A file includes headers of its own layer
# and the layers below only. The restart guard (watchdog/) stands beside the
# controller on platform/ alone, and only its process entries include it.
LAYERS = [
    ("platform/kit/",),
    ("platform/",),
    ("core/", "interp/", "planner/"),
    ("ui/",),
    ("screens/",),
    ("app/",),
    ("tools/", "bench/", "fuzz/"),
]
WATCHDOG = "watchdog/"
# The process entries of parse and watchdog (platform/host/ and
# platform/target/, *_main.cpp) start their program, so each includes
# platform/ and, above it, the program's top alone: parse's App_Main
# (ui/app_main.h), the watchdog's check (watchdog/check_pid.h); parse's
# host entry also mirrors the message ring to its standard output
# (core/machine/msg_ring.h). Any other header above platform/ is a finding,
# as in any platform/ file. The simulated card executes the card's records
# with the very code (core/motion/card_segment.h) that encodes them.
ENTRY = re.compile(r"^platform/(host|target)/\w+_main\.cpp$")
ENTRY_TOPS = {
    "platform/host/parse_main.cpp": ("ui/app_main.h", "core/machine/msg_ring.h"),
    "platform/target/parse_main.cpp": ("ui/app_main.h",),
    "platform/host/watchdog_main.cpp": ("watchdog/check_pid.h",),
    "platform/target/watchdog_main.cpp": ("watchdog/check_pid.h",),
}
SHARED_DOWN = {"platform/sim_records.h": ("core/motion/card_segment.h",)}
# Files that still reach upwards, each a cut still to be made; none may join
# the list (an entry that no longer reaches up is a finding too, so the list
# only shrinks). It is empty: every upward include is refused.
STILL_REACHING_UP: set[str] = set()
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def layer_of(rel):
    """The rank of a file or header in LAYERS (longest folder first), or
    None outside them (the watchdog, tests, third-party headers)."""
    best = None
    for rank, folders in enumerate(LAYERS):
        for folder in folders:
            if rel.startswith(folder) and (best is None or len(folder) > best[1]):
                best = (rank, len(folder))
    return None if best is None else best[0]


def upward_includes(rel, headers):
    """The headers of rel that break the layer order."""
    if ENTRY.match(rel):
        platform = layer_of("platform/")
        return [h for h in headers if (h.startswith(WATCHDOG) or (layer_of(h) or 0) > platform)
                and h not in ENTRY_TOPS.get(rel, ())]
    if rel.startswith(WATCHDOG):
        return [h for h in headers if layer_of(h) is not None and not h.startswith("platform/")]
    rank = layer_of(rel)
    if rank is None:
        return []

    def above(h):
        if h.startswith(WATCHDOG):
            return True
        r = layer_of(h)
        return r is not None and r > rank

    return [h for h in headers if above(h) and h not in SHARED_DOWN.get(rel, ())]


def check_layers(findings):
    watchdog = [p for p in sorted((ROOT / WATCHDOG).rglob("*")) if p.suffix in (".cpp", ".h") and p.is_file()]
    for path in list(sources()) + watchdog:
        rel = path.relative_to(ROOT).as_posix()
        upward = upward_includes(rel, INCLUDE.findall(path.read_text(errors="replace")))
        layer = rel.split("/", 1)[0] + "/"
        if upward and rel not in STILL_REACHING_UP:
            findings.append(f"{rel}: {layer} includes a layer above it: {', '.join(upward)}")
        elif not upward and rel in STILL_REACHING_UP:
            findings.append(f"{rel}: no longer includes a layer above it; take it off STILL_REACHING_UP")


# ui/ names no screen: what differs between screens (menus, titles, menu
# owners, the next-screen order, the home screen, the screen choice's busy
# rule and panel keys, the scanned line's taker) is each screen's place in
# the screen table, which ui/ handles alike for all. A screen named by its
# number's constant (ScreenId in ui/app_main.h, the table's own header)
# anywhere else in ui/ is a finding.
SCREEN_IDS_HEADER = "ui/app_main.h"


def check_screen_names(findings):
    header = strip_comments((ROOT / SCREEN_IDS_HEADER).read_text())
    enum = re.search(r"enum\s+ScreenId\b[^{]*\{([^}]*)\}", header)
    ids = re.findall(r"\b(SCREEN_\w+)\b", enum.group(1)) if enum else []
    if not ids:
        findings.append(f"{SCREEN_IDS_HEADER}: no ScreenId enum with the screens' numbers")
        return
    named = re.compile(r"\b(" + "|".join(ids) + r")\b")
    for path in sources():
        rel = path.relative_to(ROOT).as_posix()
        if not rel.startswith("ui/") or rel == SCREEN_IDS_HEADER:
            continue
        text = strip_comments(path.read_text(errors="replace"))
        uses = list(named.finditer(text))
        if uses:
            line = text.count("\n", 0, uses[0].start()) + 1
            findings.append(f"{rel}:{line}: ui/ names a screen: {uses[0].group(1)}; "
                            "give the screen's place in the screen table what differs")


# Screen and pop-up state: a screen's words (and the pop-ups' words) are one
# record its module owns, reached by other modules (and the tests) through
# functions. Under the prefixes listed (a folder, or "ui/popup" for the pop-up
# files), no header but a record header (*_state.h) declares a mutable
# extern, and only files under the same prefix include a record header.
STATE_IN_RECORDS = ("screens/production/", "screens/management/", "ui/popup")
EXTERN_MUTABLE = re.compile(r'^[ \t]*extern\s+(?!const\b|constexpr\b|"C")[^;(]*;', re.M)


def check_screen_state(findings):
    for path in list(sources()) + sorted((ROOT / "tests").rglob("*")):
        if path.suffix not in (".cpp", ".h") or not path.is_file():
            continue
        rel = path.relative_to(ROOT).as_posix()
        text = path.read_text(errors="replace")
        for folder in STATE_IN_RECORDS:
            if rel.startswith(folder) and rel.endswith(".h") and not rel.endswith("_state.h"):
                code = strip_comments(text)
                for m in EXTERN_MUTABLE.finditer(code):
                    line = code.count("\n", 0, m.start()) + 1
                    findings.append(f"{rel}:{line}: a module's mutable word declared extern; "
                                    "put it in the module's record and give callers a function")
            if not rel.startswith(folder):
                for h in INCLUDE.findall(text):
                    if h.startswith(folder) and h.endswith("_state.h"):
                        findings.append(f"{rel}: includes {h}, a module's record; call the module's functions")


def findings(root):
    """Every finding for the tree at root, in the order main() prints them.
    The rules test calls this for each planted tree in one process."""
    global ROOT
    ROOT = pathlib.Path(root)
    findings = []
    check_layers(findings)
    check_screen_names(findings)
    check_screen_state(findings)
    check_params(findings)
    check_codes(findings)
    check_texts(findings)
    check_dialog_items(findings)
    check_run_requests(findings)
    check_program_path(findings)
    check_mode_owner(findings)
    check_screen_index(findings)
    check_stop_owner(findings)
    check_run_owner(findings)
    check_run_words(findings)
    return findings


def main():
    found = findings(sys.argv[1] if len(sys.argv) > 1 else ROOT)
    for f in found:
        print(f)
    print(f"check_names: {len(found)} finding(s)")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
