// The language texts the code shows by number, each named once. The number
// selects the text in the interface language file, so none may change.
// A range is a NAME_FIRST with its NAME_COUNT; the shipped English file has a
// text for every number named here and every number of every range (the
// test ShippedLangTest.EveryTextTheCodeShowsHasAnEnglishText).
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
inline constexpr int TEXT_POWER_FAIL_BREAK = 104;   // a run cut off (power or crash): (program path, line)
inline constexpr int TEXT_PROGRAM_SELECTED = 110;
inline constexpr int TEXT_PREVIEW_STARTED = 111;  // after the program's path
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
inline constexpr int TEXT_MDI_STARTED = 129;
inline constexpr int TEXT_RUN_FIRST_PROGRAM = 277;  // (program run, start program): the start program held no block

// ---- stored files and disks ------------------------------------------------------
inline constexpr int TEXT_FILE_WRONG_SIZE = 263;       // (file)
inline constexpr int TEXT_PARAMS_REPLACED = 264;       // (file, list of numbers)
inline constexpr int TEXT_EEPROM_OUT_OF_RANGE = 265;   // (list of names)
inline constexpr int TEXT_AUX_FILE_MISSING = 266;      // (path) an auxiliary program that cannot run
inline constexpr int TEXT_RUN_REFUSED_STOPPED = 267;   // a run (auxiliary or cycle start) refused while a stop stands
inline constexpr int TEXT_IMPORT_REFUSED = 670;        // message box: a setting file not imported
inline constexpr int TEXT_IMPORT_WRONG_SIZE = 671;     // (file, its size, the right size)
inline constexpr int TEXT_IMPORT_DAMAGED = 672;        // (file, how many damaged, list of numbers)
inline constexpr int TEXT_MACHINE_BUSY = 673;          // message box: an operation refused while busy
inline constexpr int TEXT_NAME_TOO_LONG = 674;         // + the name: its path would pass 79 characters
inline constexpr int TEXT_FOLDER_IN_THE_WAY = 675;     // + the name: a paste or send onto a folder
inline constexpr int TEXT_NAME_CONTROL = 676;          // + the name shown escaped: not opened
inline constexpr int TEXT_IMPORT_PARTIAL = 677;        // (file, values imported, the whole count)
inline constexpr int TEXT_NOT_WRITTEN = 678;           // box + "<file> (<reason>)": a write the operator asked for
inline constexpr int TEXT_BREAK_DAMAGED = 679;         // (file, what is wrong): nothing resumed from it
inline constexpr int TEXT_NOTHING_TO_RESUME = 268;     // a resume with no breakpoint kept: nothing runs
inline constexpr int TEXT_NAME_NOT_LISTED = 680;       // + the path: a name longer than the list shows
inline constexpr int TEXT_POSITIONS_FROM_EEPROM = 690;  // (why the card's counters were not used, positions)
inline constexpr int TEXT_POSITION_UNKNOWN = 691;        // (axis letters) the message line until they are homed
inline constexpr int TEXT_POSITION_UNKNOWN_REFUSED = 692;  // a run or move refused while a position is not known
inline constexpr int USB_TEXT_DISK_CHANGED = 139;      // message box when the shown disk changed
inline constexpr int TEXT_EXPORTED = 144;
inline constexpr int TEXT_DONE = 841;
inline constexpr int TEXT_FILE_MISSING = 842;
inline constexpr int TEXT_FILE_NOT_CREATED = 852;     // a generated program's output file
inline constexpr int TEXT_SENT = 955;
inline constexpr int TEXT_NO_USB_DISK = 956;
inline constexpr int TEXT_DELETE_ASK = 957;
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
inline constexpr int TEXT_RUN_HELD = 27;         // a run held by a hold or a program stop
inline constexpr int TEXT_LINE_EXECUTED = 60;    // message line: "<text><line>..."
inline constexpr int TEXT_LINE_INDEXED = 62;
inline constexpr int TEXT_BREAK_SLOT_LINE = 102;  // start-up line of a breakpoint slot
inline constexpr int TEXT_START_PROGRAM_ASK = 140;
inline constexpr int TEXT_SCREEN_TITLE_FIRST = 300;  // + screen (4 for screen 5, 5 for 6)
inline constexpr int TEXT_SCREEN_TITLE_COUNT = 6;
inline constexpr int TEXT_JOG_SPEED_FIRST = 872;     // + jog speed set
inline constexpr int TEXT_JOG_SPEED_COUNT = 2;
inline constexpr int TEXT_HALF_SHIFTED = 109;    // after the axis letter
inline constexpr int TEXT_KEYPAD_HINT = 807;
inline constexpr int TEXT_KEYPAD_TITLE = 808;
inline constexpr int TEXT_NO_TOOL = 858;
inline constexpr int TEXT_SLOT_EMPTY = 859;     // a quick-run slot key without a program that opens
inline constexpr int TEXT_HOME_FIRST = 868;     // cycle start with an axis that must be referenced first
inline constexpr int TEXT_SAVE_ASK = 893;
inline constexpr int TEXT_UPDATE_ASK = 901;
inline constexpr int TEXT_INPUT_TITLE = 937;  // the title of every text and number input
inline constexpr int TEXT_INPUT_OK = 938;      // the input pop-ups' Enter hint
inline constexpr int TEXT_INPUT_CANCEL = 939;  // and their Escape hint
inline constexpr int TEXT_CANCEL = 988;
inline constexpr int TEXT_OK = 989;
inline constexpr int TEXT_MESSAGE_BOX_TITLE = 990;
inline constexpr int TEXT_ON = 497;
inline constexpr int TEXT_OFF = 496;

// ---- production screen: fields, headings, lists -------------------------------------
inline constexpr int TEXT_FEED_OVERRIDE_LABEL = 30;
inline constexpr int TEXT_SPINDLE_OVERRIDE_LABEL = 31;
inline constexpr int TEXT_RAPID_OVERRIDE_LABEL = 32;
inline constexpr int TEXT_MACHINE_HEADING = 34;
inline constexpr int TEXT_WORK_HEADING = 35;
inline constexpr int TEXT_FEED_LABEL = 36;
inline constexpr int TEXT_SPINDLE_LABEL = 37;        // parameter 79: 0
inline constexpr int TEXT_SPINDLE_AXIS_LABEL = 38;   // 1
inline constexpr int TEXT_SPINDLE_STEP_LABEL = 39;   // 2
inline constexpr int TEXT_TOOL_LABEL = 46;
inline constexpr int TEXT_TOTAL_PIECES_LABEL = 47;
inline constexpr int TEXT_PIECES_LABEL = 48;
inline constexpr int TEXT_CUT_TIME_LABEL = 49;
inline constexpr int TEXT_CYCLES_LABEL = 494;
inline constexpr int TEXT_JOG_STEP_LABEL = 892;
inline constexpr int TEXT_LIST_COLUMN_FIRST = 83;  // "No.", name, value, unit
inline constexpr int TEXT_LIST_COLUMN_COUNT = 4;
inline constexpr int TEXT_SHIFT_COLUMN = 87;       // the work-coordinate table's shift column
inline constexpr int TEXT_HISTORY_COLUMN_FIRST = 888;  // program, time, pieces, started
inline constexpr int TEXT_HISTORY_COLUMN_COUNT = 4;
inline constexpr int TEXT_WORKLIST_PROGRAM_COLUMN = 845;
inline constexpr int TEXT_WORKLIST_WORK_SET_COLUMN = 849;
inline constexpr int TEXT_WORKLIST_DONE_COLUMN = 850;
inline constexpr int TEXT_WORKLIST_STATE_COLUMN = 851;
inline constexpr int TEXT_TEACH_STEP_COLUMN = 911;
inline constexpr int TEXT_TEACH_INSTRUCTION_COLUMN = 805;

// ---- production screen: start line, parameter page, probing, homing, scans ---------
inline constexpr int TEXT_START_LINE_PROMPT = 94;
inline constexpr int TEXT_HOMED_ALL = 107;
inline constexpr int TEXT_PROBE_STARTED = 108;
inline constexpr int TEXT_GOTO_ZERO_ALL = 115;
inline constexpr int TEXT_HOMED_AXIS = 119;          // after the axis letter
inline constexpr int TEXT_WORK_ZERO_ALL = 120;
inline constexpr int TEXT_RUN_FROM_LINE = 126;       // after the program's file name
inline constexpr int TEXT_LIBRARY_START_PROGRAM = 142;
inline constexpr int TEXT_TOOL_CHANGE_ASK = 146;
inline constexpr int TEXT_PROBE_POSITION_XY = 148;
inline constexpr int TEXT_PROBE_POSITION_Z = 149;
inline constexpr int TEXT_SCAN_START_MARK = 827;
inline constexpr int TEXT_SCAN_END_MARK = 828;
inline constexpr int TEXT_STOP_LINE_CAPTION = 861;
inline constexpr int TEXT_PROBE_OTHER_TOOL = 862;
inline constexpr int TEXT_PROBE_TOOL_PROMPT = 863;
inline constexpr int TEXT_PROBE_TOOLS_CAPTION = 864;
inline constexpr int TEXT_MULTI_PROBE_ASK = 866;
inline constexpr int TEXT_NO_CENTRE = 963;
inline constexpr int TEXT_PROBE_ASK = 982;
inline constexpr int TEXT_PROBE_HINT_FIRST = 984;
inline constexpr int TEXT_PROBE_HINT_COUNT = 3;
inline constexpr int TEXT_PROBE_CAPTION_FIRST = 991;  // work set, tool, probe height, probe X, Y, Z
inline constexpr int TEXT_PROBE_CAPTION_COUNT = 6;
inline constexpr int TEXT_COORD_HINT_FIRST = 997;
inline constexpr int TEXT_COORD_HINT_COUNT = 2;
inline constexpr int TEXT_Z_STEP_CAPTION = 999;
inline constexpr int TEXT_MDI_HINT = 962;
inline constexpr int TEXT_HISTORY_CAPTION_FIRST = 876;
inline constexpr int TEXT_HISTORY_CAPTION_COUNT = 6;
inline constexpr int TEXT_HISTORY_EXPORTED = 874;
inline constexpr int TEXT_HISTORY_CLEAR_ASK = 875;
inline constexpr int TEXT_HISTORY_EXPORT_TITLE = 896;
inline constexpr int TEXT_TWO_POINT_TITLE = 972;
inline constexpr int TEXT_TWO_POINT_HINT_FIRST = 973;
inline constexpr int TEXT_TWO_POINT_HINT_COUNT = 3;
inline constexpr int TEXT_TWO_POINT_CAPTION_FIRST = 976;
inline constexpr int TEXT_TWO_POINT_CAPTION_COUNT = 6;
inline constexpr int TEXT_THREE_POINT_TITLE = 964;
inline constexpr int TEXT_THREE_POINT_HINT_FIRST = 965;
inline constexpr int TEXT_THREE_POINT_HINT_COUNT = 3;
inline constexpr int TEXT_THREE_POINT_CAPTION_FIRST = 968;
inline constexpr int TEXT_THREE_POINT_CAPTION_COUNT = 4;
inline constexpr int TEXT_WORKLIST_NOT_LOCAL = 844;
inline constexpr int TEXT_WORKLIST_NUMBER_PROMPT = 847;
inline constexpr int TEXT_WORKLIST_COUNT_PROMPT = 848;
inline constexpr int TEXT_WORKLIST_CLEAR_ASK = 853;

// ---- production screen: choice lists ----------------------------------------------
inline constexpr int TEXT_COUNTER_CHOICE_FIRST = 200;
inline constexpr int TEXT_COUNTER_CHOICE_COUNT = 2;
inline constexpr int TEXT_SPINDLE_CHOICE_FIRST = 219;  // orient, stop, display, fixed speed
inline constexpr int TEXT_SPINDLE_CHOICE_COUNT = 4;
inline constexpr int TEXT_DISPLAY_CHOICE_FIRST = 221;  // the spindle choice's last two items
inline constexpr int TEXT_SPINDLE_STOP_OFF = 498;
inline constexpr int TEXT_SPINDLE_STOP_ON = 499;
inline constexpr int TEXT_JOG_STEP_CHOICE_FIRST = 240;
inline constexpr int TEXT_JOG_STEP_CHOICE_COUNT = 5;
inline constexpr int TEXT_START_CHOICE_FIRST = 245;  // start from a line, resume slot 1..10
inline constexpr int TEXT_START_CHOICE_COUNT = 11;
inline constexpr int TEXT_PAGE_CHOICE_FIRST = 748;  // what key page 2 shows
inline constexpr int TEXT_PAGE_CHOICE_COUNT = 5;

// ---- production screen: I/O key pages ----------------------------------------------
inline constexpr int TEXT_KEY_PAGE0_BUTTON_FIRST = 150;  // + button; 14 shown (the other 6 stay blank)
inline constexpr int TEXT_KEY_PAGE0_BUTTON_COUNT = 14;
inline constexpr int TEXT_KEY_PAGE1_BUTTON_FIRST = 165;  // + button, 12 buttons
inline constexpr int TEXT_KEY_PAGE1_BUTTON_COUNT = 12;
inline constexpr int TEXT_HOMING_GRID_FIRST = 180;  // + 6 * column + row: home, set zero, go to zero
inline constexpr int TEXT_HOMING_GRID_COUNT = 18;   // row 0 all axes, rows 1..5 axes X..B
inline constexpr int TEXT_HOMING_CAPTION = 826;
inline constexpr int TEXT_INPUTS_CAPTION = 829;
inline constexpr int TEXT_AUX_CAPTION = 830;
inline constexpr int TEXT_OUTPUTS_CAPTION = 831;
inline constexpr int TEXT_INPUT_LAMP_FIRST = 700;  // + input, at most 24
inline constexpr int TEXT_INPUT_LAMP_COUNT = 24;
inline constexpr int TEXT_SELECTOR_LAMP_FIRST = 740;  // + handwheel selector bit
inline constexpr int TEXT_SELECTOR_LAMP_COUNT = 8;
inline constexpr int TEXT_OUTPUT_LAMP_FIRST = 760;  // + output
inline constexpr int TEXT_OUTPUT_LAMP_COUNT = 21;
inline constexpr int TEXT_STATION_FIRST = 821;  // quick-run slot captions
inline constexpr int TEXT_STATION_COUNT = 4;
inline constexpr int TEXT_QUICK_CLEAR_LOCAL = 819;
inline constexpr int TEXT_QUICK_FROM_USB = 820;

// ---- teach programs and the station program ---------------------------------------
inline constexpr int TEXT_OTHER_PLANE_REFUSED = 138;
inline constexpr int TEXT_PLANE_FIRST = 270;  // XY, XZ, YZ, another plane
inline constexpr int TEXT_PLANE_COUNT = 4;
inline constexpr int TEXT_TEACH_TYPE_FIRST = 608;   // types 0..6, then "more types"
inline constexpr int TEXT_TEACH_TYPE_COUNT = 8;
inline constexpr int TEXT_TEACH_TYPE2_FIRST = 647;  // types 10..17
inline constexpr int TEXT_TEACH_TYPE2_COUNT = 8;
inline constexpr int TEXT_TEACH_OUT_OF_LIMITS = 801;  // shown by its box, written from 802
inline constexpr int TEXT_TEACH_OUT_OF_LIMITS_FORMAT = 802;
inline constexpr int TEXT_TEACH_NAME_EXISTS = 803;
inline constexpr int TEXT_TEACH_NAME_PROMPT = 804;
inline constexpr int TEXT_TEACH_NOT_LOADED = 906;
inline constexpr int TEXT_TEACH_NOT_SAVED = 907;
inline constexpr int TEXT_STATION_TOOL2_MISSING = 809;
inline constexpr int TEXT_STATION_TOOL1_MISSING = 810;
inline constexpr int TEXT_STATION_REFUSED = 811;
inline constexpr int TEXT_STATION_NO_TOOL = 812;

// ---- file manager and program editor ------------------------------------------------
inline constexpr int TEXT_FILE_COLUMN_FIRST = 80;  // name, size, date
inline constexpr int TEXT_FILE_COLUMN_COUNT = 3;
inline constexpr int TEXT_FILE_MENU_FIRST = 256;   // the operations menu: open .. delete
inline constexpr int TEXT_FILE_MENU_COUNT = 7;
inline constexpr int TEXT_FILE_TOO_LARGE = 137;
inline constexpr int TEXT_SEND_TO_USB = 327;
inline constexpr int TEXT_SEND_TO_LOCAL = 958;
inline constexpr int TEXT_STORAGE_FIRST = 959;  // local, USB disk, share
inline constexpr int TEXT_STORAGE_COUNT = 3;
inline constexpr int TEXT_FREE_SPACE_LABEL = 951;
inline constexpr int TEXT_PATH_LABEL = 952;
inline constexpr int TEXT_FILE_LABEL = 953;
inline constexpr int TEXT_CLEAR_LOCAL_ASK = 846;
inline constexpr int TEXT_SEND_FOLDER_ASK = 857;
inline constexpr int TEXT_IS_CURRENT_PROGRAM = 871;
// Failures, shown in a message box and logged as a kind-1 ring line with the
// name concerned.
inline constexpr int TEXT_WORKLIST_REFUSED = 655;
inline constexpr int TEXT_COPY_FAILED = 656;
inline constexpr int TEXT_RENAME_FAILED = 657;
inline constexpr int TEXT_DELETE_FAILED = 658;
inline constexpr int TEXT_CREATE_FAILED = 659;
inline constexpr int TEXT_IMPORT_FAILED = 660;
inline constexpr int TEXT_CLEAR_FAILED = 661;
inline constexpr int TEXT_EDIT_OPEN_FAILED = 662;
inline constexpr int TEXT_NAME_REFUSED = 663;
inline constexpr int TEXT_EDIT_SAVE_FAILED = 664;  // the file keeps its old contents
inline constexpr int TEXT_BACKUP_FAILED = 790;     // the system backup
inline constexpr int TEXT_WIFI_FAILED = 791;       // the Wi-Fi configuration tool
inline constexpr int TEXT_COMMAND_REFUSED = 792;   // the maintenance command line

// ---- parameter, port, message and system screens -------------------------------------
inline constexpr int TEXT_PARAM_GROUP_FIRST = 64;  // group 1 .. 15
inline constexpr int TEXT_PARAM_GROUP_COUNT = 15;
inline constexpr int TEXT_TAKES_EFFECT_VALUE = 913;
inline constexpr int TEXT_GOTO_NUMBER_PROMPT = 935;
inline constexpr int TEXT_IMPORT_FACTORY = 280;
inline constexpr int TEXT_IMPORT_USB = 281;
inline constexpr int TEXT_USB_SETTING_UNREADABLE = 143;
inline constexpr int TEXT_FACTORY_UNREADABLE = 145;
inline constexpr int TEXT_FACTORY_IMPORTED = 932;
inline constexpr int TEXT_USB_IMPORTED = 933;
inline constexpr int TEXT_PORT_KIND_COLUMN = 493;
inline constexpr int TEXT_PORT_COLUMN_FIRST = 130;  // function, enabled, port, level
inline constexpr int TEXT_PORT_COLUMN_COUNT = 4;
inline constexpr int TEXT_PORT_OUT = 134;
inline constexpr int TEXT_PORT_IN = 135;
inline constexpr int TEXT_PORT_NO_INPUT = 136;
inline constexpr int TEXT_MSG_SOURCE_HEADER = 100;
inline constexpr int TEXT_MSG_TEXT_HEADER = 101;
inline constexpr int TEXT_SYSTEM_TITLE = 931;
inline constexpr int TEXT_CONTROLLER_SUFFIX = 915;
inline constexpr int TEXT_NOT_CONNECTED = 836;
inline constexpr int TEXT_BOARD_FIRST = 813;  // the board variants D, E, A, B, C
inline constexpr int TEXT_BOARD_COUNT = 5;
inline constexpr int TEXT_SYSTEM_LABEL_SYSTEM = 930;
inline constexpr int TEXT_SYSTEM_LABEL_SOFTWARE = 928;
inline constexpr int TEXT_SYSTEM_LABEL_FIRMWARE = 927;
inline constexpr int TEXT_SYSTEM_LABEL_WIFI = 837;
inline constexpr int TEXT_SYSTEM_LABEL_WLAN = 838;
inline constexpr int TEXT_SYSTEM_LABEL_ETH = 839;
inline constexpr int TEXT_SYSTEM_LABEL_SHARE = 840;
inline constexpr int TEXT_NETWORK_MENU_FIRST = 210;  // wireless, wired address, share host
inline constexpr int TEXT_NETWORK_MENU_COUNT = 3;
inline constexpr int TEXT_SYSTEM_MENU_FIRST = 286;
inline constexpr int TEXT_SYSTEM_MENU_COUNT = 5;
inline constexpr int TEXT_BACKUP_MENU_FIRST = 798;
inline constexpr int TEXT_BACKUP_MENU_COUNT = 3;
inline constexpr int TEXT_SHARE_NAME = 806;
inline constexpr int TEXT_ADDRESS_PROMPT = 832;
inline constexpr int TEXT_NO_PASS_PHRASE = 833;
inline constexpr int TEXT_WIFI_WRITTEN = 834;
inline constexpr int TEXT_WIFI_ASK = 835;
inline constexpr int TEXT_DATE_PROMPT = 917;

// ---- access levels ---------------------------------------------------------------------
inline constexpr int TEXT_SERVICE_CODE_CHANGED = 141;
inline constexpr int TEXT_PASSWORD_SHORT = 918;
inline constexpr int TEXT_PASSWORD_MISMATCH = 919;
inline constexpr int TEXT_PASSWORD_SAVED = 920;
inline constexpr int TEXT_CONFIRM_PASSWORD = 921;
inline constexpr int TEXT_NEW_PASSWORD = 922;
inline constexpr int TEXT_LOGIN_PROMPT = 923;  // + level
inline constexpr int TEXT_LOGIN_PROMPT_COUNT = 3;
inline constexpr int TEXT_LEVEL_NONE = 942;
inline constexpr int TEXT_LEVEL_NAME = 943;  // + level
inline constexpr int TEXT_LEVEL_NAME_COUNT = 3;
