// The machine parameter numbers the controller reads and writes, each named
// once by what it means. Every Param_Get/Param_Int/Param_Set call uses these
// names; a number here is the parameter's index in gParamTable, in the
// setting file and in the language file's parameter list, so none may change.
// "+ a" marks the first of five per-axis parameters (X, Y, Z, A, B); a
// "triple" is three parameters k, k+1, k+2: port, enable, active level.
#pragma once

#include <array>

// ---- axes ----------------------------------------------------------------------
inline constexpr int PARAM_START_SPEED = 0;             // moves start and stop without a ramp below it
inline constexpr int PARAM_PULSES_PER_UNIT = 1;         // + a
inline constexpr int PARAM_A_PULSES_PER_TURN = 6;       // gives parameter 4 when 7 is 1
inline constexpr int PARAM_A_PER_TURN = 7;
inline constexpr int PARAM_B_PULSES_PER_TURN = 8;       // gives parameter 5 when 9 is 1
inline constexpr int PARAM_B_PER_TURN = 9;
inline constexpr int PARAM_PULSE_FACTOR = 11;           // card filter time
inline constexpr int PARAM_CARD_OPTION_B10 = 12;        // + a: card option word B bit 10
inline constexpr int PARAM_CARD_OPTION_B11 = 17;        // + a: card option word B bit 11
inline constexpr int PARAM_SLOT_COPY = 22;              // 1: the card copies one axis slot to another
inline constexpr int PARAM_SLOT_SOURCE = 23;
inline constexpr int PARAM_SLOT_TARGET = 24;
inline constexpr int PARAM_RTCP_STRUCTURE = 30;         // tool-centre machine structure
inline constexpr int PARAM_RTCP_STEP = 31;              // tool-centre step length
inline constexpr int PARAM_START_FEED = 35;             // + a: start speed of card moves
inline constexpr int PARAM_JOG_SPEED_FAST = 40;         // + a
inline constexpr int PARAM_JOG_SPEED_SLOW = 45;         // + a
inline constexpr int PARAM_ACCEL = 50;                  // + a: jog acceleration
inline constexpr int PARAM_ACCEL2 = 55;                 // + a: second acceleration

// ---- feeds and planning ------------------------------------------------------------
inline constexpr int PARAM_FIXED_FEED_ON = 60;          // trunc != 0: parameter 61 replaces the program feed
inline constexpr int PARAM_FIXED_FEED = 61;             // also the feed shown and the start feed of a run
inline constexpr int PARAM_NODE_ACCEL = 62;
inline constexpr int PARAM_RAPID_FEED = 63;             // rapids, positioning and tool-centre rapids
inline constexpr int PARAM_RECORD_FEED = 64;            // reference feed of the card records' step period
inline constexpr int PARAM_LIMIT_Z_UP = 65;             // speed limit of Z moving up
inline constexpr int PARAM_LIMIT_Z_DOWN = 66;           // speed limit of Z moving down
inline constexpr int PARAM_LIMIT_X = 67;
inline constexpr int PARAM_LIMIT_Y = 68;
inline constexpr int PARAM_SAFE_HEIGHT = 69;            // safe Z, in work coordinates
inline constexpr int PARAM_RAPID_Z_SPLIT = 71;          // mirrored in planPara.rapidZSplit
inline constexpr int PARAM_DIRECT_RAPID = 72;           // 0: rapid axes arrive together
inline constexpr int PARAM_ARC_CHORDS = 73;             // 1: arcs always as chords
inline constexpr int PARAM_CHORD_TOLERANCE = 74;        // sagitta of chord-mode arcs, units
inline constexpr int PARAM_ARC_ACCEL = 75;
inline constexpr int PARAM_RESUME_MODE = 76;            // index the program before a run
inline constexpr int PARAM_START_PROGRAM = 77;
inline constexpr int PARAM_WORK_SET = 78;               // current work coordinate set

// ---- spindle, outputs and delays -----------------------------------------------------
inline constexpr int PARAM_SPINDLE_MODE = 79;           // 1: the spindle is a motion axis, 2: stepped speeds
inline constexpr int PARAM_SPINDLE_AXIS = 80;
inline constexpr int PARAM_SPINDLE_START_DELAY = 81;    // seconds after M3/M4 or a speed change
inline constexpr int PARAM_SPINDLE_MAX = 82;            // speed that the top range reaches
inline constexpr int PARAM_SPINDLE_FIXED = 83;          // not 0: always parameter 85's speed
inline constexpr int PARAM_SPINDLE_FIXED_SPEED = 85;
inline constexpr int PARAM_CARD_GLOBAL_B4 = 86;
inline constexpr int PARAM_REG81 = 87;                  // card register 81 value
inline constexpr int PARAM_SPINDLE_RANGES = 88;         // number of speed steps
inline constexpr int PARAM_SPINDLE_STOP_DELAY = 89;     // seconds after M5
inline constexpr int PARAM_SAFE_LIFT = 90;              // 1: lift Z to parameter 69 before a resume
inline constexpr int PARAM_COOLANT_DELAY = 92;
inline constexpr int PARAM_CLAMP_DELAY = 94;
inline constexpr int PARAM_REG208 = 95;                 // card time base
inline constexpr int PARAM_ALARM_OFF_LOW = 96;          // outputs 1-16 off on a stop
inline constexpr int PARAM_ALARM_OFF_HIGH = 97;         // outputs 17-24
inline constexpr int PARAM_ALARM_LEVELS = 98;
inline constexpr int PARAM_AXIS_RUN_LOCK = 100;         // not 0: no single-axis runs
inline constexpr int PARAM_START_NO_ASK = 127;          // not 0: sysstart.nc runs without asking

// ---- limits, handwheel and backlash ---------------------------------------------------
inline constexpr int PARAM_PROBE_SETTING = 129;         // probe page value (the probe macro reads it)
inline constexpr int PARAM_PROBE_POINT = 135;           // + 0..2: probe point X, Y, Z
inline constexpr int PARAM_CARD_OPTION_B6 = 150;        // + a
inline constexpr int PARAM_SOFT_LIMITS = 155;
inline constexpr int PARAM_CARD_OPTION_B5 = 156;        // + a
inline constexpr int PARAM_LIMIT_MINUS = 161;           // + a
inline constexpr int PARAM_LIMIT_PLUS = 166;            // + a
inline constexpr int PARAM_RUNAWAY_GUARD = 171;
inline constexpr int PARAM_HANDWHEEL_RATIO = 172;
inline constexpr int PARAM_CARD_GLOBAL_B7 = 173;
inline constexpr int PARAM_CARD_GLOBAL_B8 = 174;
inline constexpr int PARAM_WHEEL_REVERSED = 175;
inline constexpr int PARAM_HANDWHEEL_SPEED = 176;       // + step (x1, x10, x100)
inline constexpr int PARAM_HANDWHEEL_ACCEL = 181;       // + a
inline constexpr int PARAM_GUIDED_FALL = 179;           // handwheel run slow-down
inline constexpr int PARAM_GUIDED_STEP = 180;           // handwheel run speed-up
inline constexpr int PARAM_BACKLASH_ON = 190;           // + a: 1 = take up backlash
inline constexpr int PARAM_BACKLASH = 195;              // + a: backlash amount, units
inline constexpr int PARAM_BACKLASH_SPEED = 200;        // speed of take-up nodes

// ---- counters ------------------------------------------------------------------------
inline constexpr int PARAM_COUNTER_201 = 201;           // piece counter, kept in the EEPROM image
inline constexpr int PARAM_PIECES = 202;                // pieces of the job, kept in the EEPROM image
inline constexpr int PARAM_PIECE_TARGET = 203;

// ---- operator keys and start guards ---------------------------------------------------
inline constexpr int PARAM_USER_KEY = 210;              // + n - 1: what user key n (1..8) does
inline constexpr int PARAM_HOMING_BEFORE_START = 220;   // 1: axes marked below must be referenced to start

// ---- more axes, overrides and display ---------------------------------------------------
inline constexpr int PARAM_ARC_SPEED_FACTOR = 221;
inline constexpr int PARAM_LIMIT_AXIS4 = 222;
inline constexpr int PARAM_LIMIT_AXIS5 = 223;
inline constexpr int PARAM_RAMP_STEP = 225;
inline constexpr int PARAM_PAUSE_STEP = 226;            // tenths of a percent per tick
inline constexpr int PARAM_RAMP_PAUSE = 227;
inline constexpr int PARAM_RAMP_STEP_SLOW = 228;
inline constexpr int PARAM_RAMP_PAUSE_SLOW = 229;
inline constexpr int PARAM_LANGUAGE = 240;              // 1 chs, 0 eng
inline constexpr int PARAM_DRIVER_SWITCH_MODE = 241;    // 1: the switch may be turned on
inline constexpr int PARAM_TOOLPATH_VIEW = 242;         // 0 off, 1 on, 2 without position rows
inline constexpr int PARAM_DRAW_EXECUTED = 244;
inline constexpr int PARAM_TOOLPATH_PROJECTION = 245;
inline constexpr int PARAM_WINDOW_LENGTH = 246;         // look-ahead window, nodes
inline constexpr int PARAM_PERIOD = 247;                // interpolation period
inline constexpr int PARAM_LOGO_SECONDS = 248;          // boot logo time, 0..10 s
inline constexpr int PARAM_PATH_TOLERANCE = 250;
inline constexpr int PARAM_EXTENT_X = 254;              // program extents and zero offsets ...
inline constexpr int PARAM_EXTENT_Y = 255;
inline constexpr int PARAM_EXTENT_Z = 256;
inline constexpr int PARAM_ZERO_HEIGHT = 257;           // Z below the work zero
inline constexpr int PARAM_ZERO_X = 258;
inline constexpr int PARAM_ZERO_Y = 259;
inline constexpr int PARAM_ZERO_Z = 260;                // ... written by a position file
inline constexpr int PARAM_VIEW_ANGLE_X = 261;          // toolpath view rotation about X, Y, Z, degrees
inline constexpr int PARAM_VIEW_ANGLE_Y = 262;
inline constexpr int PARAM_VIEW_ANGLE_Z = 263;
inline constexpr int PARAM_ALARM_ON_LOW = 264;          // outputs 1-16 on an alarm
inline constexpr int PARAM_ALARM_ON_HIGH = 265;         // outputs 17-24
inline constexpr int PARAM_SERIAL_SPEED0 = 266;         // speed index of ttySP0
inline constexpr int PARAM_SERIAL_SPEED1 = 267;         // speed index of ttySP1
inline constexpr int PARAM_SERVICE_CODE = 270;          // forcing outputs needs the build's service code here
inline constexpr int PARAM_INPUT_MODE = 278;            // 0 panel keys only, 1 also keyboards
inline constexpr int PARAM_SLOT_STORAGE = 279;          // typed slot and scanned program names: 0 local, 1 USB, 2 share
inline constexpr int PARAM_POLYLINE_ACCEL = 280;        // 0: from parameter 62
inline constexpr int PARAM_JERK = 281;                  // 0: from parameter 62
inline constexpr int PARAM_RAPID_ACCEL = 282;           // acceleration of rapid lines, 0 = node acceleration
inline constexpr int PARAM_SERIAL_LINES = 283;          // use of received serial lines, 0 none
inline constexpr int PARAM_NET_MODE = 284;              // 0 off, 1 DHCP, 2 stored addresses
inline constexpr int PARAM_RAPID_AXIS_ACCEL = 285;      // + a: acceleration limit of rapid lines

// ---- positions and offsets ------------------------------------------------------------
inline constexpr int PARAM_CURRENT_POS = 290;           // + a: work position
inline constexpr int PARAM_WORK_SETS = 300;             // + 5k + a: G92 (k = 0), G54..G59 (1..6), 7
inline constexpr int PARAM_LOCAL_SHIFT = 335;           // + a: G52
inline constexpr int PARAM_TOOL_OFFSET = 340;           // + a
inline constexpr int PARAM_WORK_POS = 350;              // + 5(k-1) + a: position in work set k
inline constexpr int PARAM_MACHINE_POS = 380;           // + a, refreshed by the status poll
inline constexpr int PARAM_G92_POS = 385;               // + a
inline constexpr int PARAM_TOOL_LENGTHS = 400;          // + j: H(j+1)
inline constexpr int PARAM_TOOL_RADII = 420;            // + j: D(j+1)
inline constexpr int PARAM_AXIS4_LETTER = 443;          // word index (3 A, 4 B, 5 C) that axis 4 carries
inline constexpr int PARAM_AXIS5_LETTER = 444;
inline constexpr int PARAM_ROTARY = 446;                // + a: 1 = the axis is rotary
inline constexpr std::array<int, 3> PARAM_RTCP_OFFSET{452, 458, 464};    // + record: x, y, z
inline constexpr std::array<int, 3> PARAM_RTCP_AXIS_DIR{470, 476, 482};  // + record: x, y, z

// ---- input and output triples ---------------------------------------------------------
inline constexpr int PARAM_AXIS_INPUT1 = 500;           // + 3a
inline constexpr int PARAM_AXIS_INPUT2 = 515;           // + 3a
inline constexpr int PARAM_AXIS_INPUT3 = 530;           // + 3a
inline constexpr int PARAM_AXIS_INPUT4 = 545;           // + 3a; its enable (+ 1) also marks the axes that
                                                        // must be referenced to start (parameter 220)
inline constexpr int PARAM_M19_ENABLED = 555;
inline constexpr int PARAM_AXIS45_OPTION = 558;         // fourth and fifth axis option
inline constexpr int PARAM_CARD_TRIPLES = 581;          // + 3i, i = 0..7
inline constexpr int PARAM_REG67_INPUT = 605;
inline constexpr int PARAM_CARD_GLOBAL_B5 = 606;
inline constexpr int PARAM_CARD_GLOBAL_B6 = 607;
inline constexpr int PARAM_REG210_INPUT = 608;
inline constexpr int PARAM_ALARM_INPUTS = 635;          // + 3i: inputs of alarms 205 + i, i = 0..5
inline constexpr int TRIPLE_SPINDLE_CW = 715;
inline constexpr int TRIPLE_SPINDLE_CCW = 718;
inline constexpr std::array<int, 3> TRIPLE_SPEED_STEP{721, 724, 727};  // bits 0, 1, 2
inline constexpr int TRIPLE_COOLANT = 730;
inline constexpr int TRIPLE_CLAMP = 733;
// The controller's state outputs, driven by the run and alarm display:
inline constexpr int TRIPLE_ALARM = 736;                // a stop or warning stands (blinks with it)
inline constexpr int TRIPLE_BUSY = 739;                 // a program runs
inline constexpr int TRIPLE_READY = 742;                // on at start; off for card, drive and input-1 alarms
inline constexpr int TRIPLE_IDLE = 745;                 // nothing runs

// ---- tools ---------------------------------------------------------------------------
inline constexpr int PARAM_TOOL = 800;                  // current tool
inline constexpr int PARAM_TOOL_COUNT = 801;            // n, tools in the first table
inline constexpr int PARAM_TOOL_CHECK = 802;            // above 0: a resume or run from a line checks the tool
inline constexpr int PARAM_TOOL_TABLE_X = 890;          // + t - 1
inline constexpr int PARAM_TOOL_TABLE_Y = 910;
inline constexpr int PARAM_TOOL_TABLE_Z = 930;
inline constexpr int PARAM_TOOL_TABLE_Z2 = 973;         // tools n + 1 .. n + 20
inline constexpr int PARAM_TOOL_MODE = 999;             // 0 into 340.., 1 into work set 1
