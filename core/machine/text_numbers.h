// The language texts the code shows by number, each named once. The number
// selects the text in the interface language file, so none may change.
#pragma once

// ---- spindle state line (M code shown beside the spindle speed) ----------------
inline constexpr int SPINDLE_TEXT_M5 = 40;
inline constexpr int SPINDLE_TEXT_M3 = 41;
inline constexpr int SPINDLE_TEXT_M4 = 42;
inline constexpr int SPINDLE_TEXT_MANUAL = 43;
inline constexpr int SPINDLE_TEXT_M29 = 44;
inline constexpr int SPINDLE_TEXT_M19 = 45;

// ---- message ring and run messages -------------------------------------------
inline constexpr int MSG_UNTIMED_SOURCE_TEXT = 61;  // source column of an entry without a time
inline constexpr int TEXT_POWER_FAIL_BREAK = 104;   // formatted with (program path, line)
inline constexpr int TEXT_PROGRAM_SELECTED = 110;
inline constexpr int TEXT_RUN_STARTED = 112;      // after the program name: cycle start, work list
inline constexpr int TEXT_RESUMED_PAUSE = 113;
inline constexpr int TEXT_PAUSED = 114;
inline constexpr int TEXT_POWER_FAILS = 121;        // start-up line: power failures so far
inline constexpr int TEXT_OPERATING_TIME = 122;     // start-up line: operating time
inline constexpr int TEXT_TIME = 123;
inline constexpr int TEXT_PIECES = 124;
inline constexpr int TEXT_PREVIEW_DONE = 125;
inline constexpr int TEXT_RESUMED_POWER_FAIL = 127;
inline constexpr int TEXT_RESUMED_BREAK = 128;

// ---- stored files and disks ------------------------------------------------------
inline constexpr int TEXT_FILE_WRONG_SIZE = 157;       // (file)
inline constexpr int TEXT_PARAMS_REPLACED = 158;       // (file, list of numbers)
inline constexpr int TEXT_EEPROM_OUT_OF_RANGE = 159;   // (list of names)
inline constexpr int TEXT_AUX_FILE_MISSING = 160;      // (path) an auxiliary program that cannot run
inline constexpr int TEXT_IMPORT_REFUSED = 670;        // message box: a setting file not imported
inline constexpr int TEXT_IMPORT_WRONG_SIZE = 671;     // (file, its size, the right size)
inline constexpr int TEXT_IMPORT_DAMAGED = 672;        // (file, how many damaged, list of numbers)
inline constexpr int TEXT_MACHINE_BUSY = 673;          // message box: an operation refused while busy
inline constexpr int TEXT_NAME_TOO_LONG = 674;         // + the name: its path would pass 79 characters
inline constexpr int TEXT_FOLDER_IN_THE_WAY = 675;     // + the name: a paste or send onto a folder
inline constexpr int TEXT_NAME_CONTROL = 676;          // + the name shown escaped: not opened
inline constexpr int USB_TEXT_DISK_CHANGED = 139;      // message box when the shown disk changed
inline constexpr int TEXT_EXPORTED = 144;
inline constexpr int TEXT_FILE_NOT_CREATED = 852;     // a generated program's output file
inline constexpr int TEXT_NO_USB_DISK = 956;
inline constexpr int TEXT_LINK_REFUSED = 665;          // (path) a link or special file is not copied, opened or run

// ---- resume and run from a line -------------------------------------------------
inline constexpr int TEXT_TOOL_MISMATCH = 867;  // formatted with (expected tool, current tool)

// ---- operator interface -----------------------------------------------------------
inline constexpr int TEXT_MODE_FIRST = 0;        // machine mode names, by mode
inline constexpr int TEXT_RUN_STATE_FIRST = 20;  // run-state names: idle
inline constexpr int TEXT_RUN_BUSY = 21;
inline constexpr int TEXT_RUN_CODE101 = 22;
inline constexpr int TEXT_RUN_HALTED = 23;
inline constexpr int TEXT_RUN_WARNING = 24;
inline constexpr int TEXT_RUN_GUIDED_FORWARD = 25;
inline constexpr int TEXT_RUN_GUIDED_BACK = 26;
inline constexpr int TEXT_LINE_EXECUTED = 60;    // message line: "<text><line>..."
inline constexpr int TEXT_LINE_INDEXED = 62;
inline constexpr int TEXT_BREAK_SLOT_LINE = 102;  // start-up line of a breakpoint slot
inline constexpr int TEXT_START_PROGRAM_ASK = 140;
inline constexpr int TEXT_SCREEN_TITLE_FIRST = 300;  // + screen (4 for screen 5, 5 for 6)
inline constexpr int TEXT_JOG_SPEED_FIRST = 872;     // + jog speed set
inline constexpr int TEXT_HALF_SHIFTED = 109;    // after the axis letter
inline constexpr int TEXT_KEYPAD_HINT = 807;
inline constexpr int TEXT_KEYPAD_TITLE = 808;
inline constexpr int TEXT_NO_TOOL = 858;
inline constexpr int TEXT_SAVE_ASK = 893;
inline constexpr int TEXT_UPDATE_ASK = 901;
inline constexpr int TEXT_YES = 938;
inline constexpr int TEXT_NO = 939;
inline constexpr int TEXT_CANCEL = 988;
inline constexpr int TEXT_OK = 989;
inline constexpr int TEXT_MESSAGE_BOX_TITLE = 990;

// ---- production screen: start line, parameter page, probing, homing, scans ---------
inline constexpr int TEXT_START_LINE_PROMPT = 94;
inline constexpr int TEXT_HOMED_ALL = 107;
inline constexpr int TEXT_PROBE_STARTED = 108;
inline constexpr int TEXT_GOTO_ZERO_ALL = 115;
inline constexpr int TEXT_HOMED_AXIS = 119;          // after the axis letter
inline constexpr int TEXT_WORK_ZERO_ALL = 120;
inline constexpr int TEXT_RUN_FROM_LINE = 126;       // after the program's file name
inline constexpr int TEXT_LIBRARY_START_PROGRAM = 142;
inline constexpr int TEXT_PROBE_POSITION_XY = 148;
inline constexpr int TEXT_PROBE_POSITION_Z = 149;
inline constexpr int TEXT_SCAN_START_MARK = 827;
inline constexpr int TEXT_SCAN_END_MARK = 828;
inline constexpr int TEXT_PROBE_OTHER_TOOL = 862;
inline constexpr int TEXT_PROBE_TOOL_PROMPT = 863;
inline constexpr int TEXT_MULTI_PROBE_ASK = 866;
inline constexpr int TEXT_INPUT_TITLE = 937;
inline constexpr int TEXT_NO_CENTRE = 963;

// ---- production screen: I/O key pages ----------------------------------------------
inline constexpr int TEXT_KEY_PAGE0_BUTTON_FIRST = 256;  // + button; 14 shown (the other 6 stay blank)
inline constexpr int TEXT_KEY_PAGE0_BUTTON_COUNT = 14;
inline constexpr int TEXT_KEY_PAGE1_BUTTON_FIRST = 748;  // + button, 12 buttons
inline constexpr int TEXT_KEY_PAGE1_BUTTON_COUNT = 12;
inline constexpr int TEXT_HOMING_GRID_FIRST = 180;  // + 6 * column + row: home, set zero, go to zero
inline constexpr int TEXT_HOMING_GRID_COUNT = 18;   // row 0 all axes, rows 1..5 axes X..B
inline constexpr int TEXT_PROBE_ASK = 982;
