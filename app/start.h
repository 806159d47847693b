// The controller's start-up steps (app/start.cpp), each group callable on
// its own: App_StartUp runs them all in order, the batch runner runs the
// machine half, and tests check one decision at a time. Main thread only,
// before the main loop; none of them stops start-up when something fails.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The services of the operator interface and the screens that the machine
// core calls through hooks (the message ring's clock text, the parameter
// commit's box and refresh, the run log's and the control loop's screen
// updates, the work list's next program), registered before anything else;
// and SIGXFSZ ignored, so a write past a file size limit fails as a full
// disk does instead of ending the process.
void StartUp_Hooks();
// Shell clean-up: "/local" made when missing, old backups and the last
// cycle-start macro removed, each followed by "sync"; the whole-file
// writer's leftover temporary files removed from the NAND folder, "/local"
// and "/etc".
void StartUp_CleanUp();
// Motion card open, board words, axis count and panel type.
void StartUp_Card();
// The setting file, then the language files parameter 240 chooses; a
// missing or damaged language file gets a ring line (alarms without a coded
// message keep their built-in classes, core/machine/alarm.h).
void StartUp_Parameters();
// One ring line (and a printed line) about a start-up file: which file, what
// is wrong, what the controller does instead; alarm: marked with the alarm
// class (a file without which the machine is less safe). Cut to the ring's
// 117 characters.
void StartUp_FileMessage(const std::string& text, bool alarm);

// A stored image of fixed records as start-up checks it: exactSize, all
// maxRecords records, else 1..maxRecords whole ones; each record's text field
// (textSize 0: none) a line of printable characters ended by a zero byte.
struct StoredImage {
  const char* path;
  size_t recordSize;
  size_t maxRecords;
  bool exactSize;
  size_t textOffset;
  size_t textSize;
};
// What is wrong with the file ("1048576 bytes, not 4800", "record 3 holds no
// text"), "" when it is sound or missing.
std::string StartUp_ImageDamage(const StoredImage& image);
// The Samba configuration and the boot script copied from the NAND.
void StartUp_SystemFiles();
// The network settings file read, then the network started by parameter
// 284: 1 DHCP, 2 the stored addresses (each one quoted argument; a line that
// is not a dotted IPv4 address is skipped with a ring line), else nothing.
void StartUp_Network();
// True for four decimal numbers 0..255 joined by dots, nothing else.
bool StartUp_IsDottedIpv4(std::string_view text);
// Library index, service code, toolpath view off.
void StartUp_ServiceValues();
// The operator's files: MDI lines, processing history, work list, the run
// section's start time and the work coordinates (created as zeros when
// missing), then the parameter limits checked. A damaged MDI, work-list or
// history file (StartUp_ImageDamage) is not loaded: one ring line names it
// and the data start empty.
void StartUp_OperatorFiles();
// The processing history ("processing", newest record found) and the run
// section's start ("processing1"); missing files leave an empty history.
void StartUp_LoadHistory();
// Every axis enabled, the tool offsets selected.
void StartUp_AxesAndOffsets();
// The run-time defaults of a fresh start (overrides, jog step, access level,
// panel-dependent input count and keypad, LED numbers of the user keys,
// flags, quick slots, storage roots, input mode, status bits).
void StartUp_RunTimeDefaults();
// Parameters pushed to the card, the ready output on.
void StartUp_CardOutputs();
// The window kit with this program's OS port (starts the mouse and key
// threads) and the framebuffer's display driver (opened by the kit).
void StartUp_Kit();
// The boot logo, left for parameter 248 seconds (a value below 0, above 10
// or not a number becomes 1).
void StartUp_Logo();
// Serial ports, EEPROM, key scan and LED test; parameter 100 := 0. An EEPROM
// that cannot be opened is an alarm-class ring line: power-fail saves are off.
void StartUp_Peripherals();
// Desktop, status bar, softkey bar, the seven screens, the pop-up widgets;
// the production screen shown with menu 0.
void StartUp_Interface();
// Real-time scheduling for the process; a refusal is one printed line and
// one alarm-class ring line.
void StartUp_Scheduling();
// The whole display black; the windows are drawn on the next kit run.
void StartUp_ClearDisplay();
// The machine threads with their policies (the serial receiver only when
// parameter 283 is not 0). A refused real-time policy is one printed line
// per thread (the thread runs with default attributes) and one alarm-class
// ring line for them all; a thread that cannot be made at all is one
// printed line and one alarm-class ring line. Start-up goes on either way.
void StartUp_MachineThreads();
// Axes coupled, parameters pushed again, run words idle, the EEPROM image
// loaded, status polled, rotary axes wrapped, the USB disk looked for.
void StartUp_MachineReady();
// The start-up ring lines: power failures and operating time, then one
// line per breakpoint slot 2..9 that holds a record (a damaged breakpoint
// file is named instead of listed).
void StartUp_Log();
// Spindle texts to stopped, status polled again, axes whose stored machine
// position is above 100000 in size preset to 0.
void StartUp_Positions();
// "sysstart.nc", when present: the operator is asked (unless parameter 127
// or 100 is set), the answer goes to #1992 and the program is requested as
// an auxiliary run (its words before the request).
void StartUp_RunStartProgram();
