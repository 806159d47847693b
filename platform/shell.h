// The one way the controller runs shell commands.
//
// A command is a fixed template written in the code; every value that comes
// from an operator, a file or a scan is passed as an argument and lands in the
// command as one single-quoted word, so it can never add words, pipes or
// redirections. "{}" in the template marks where the next argument goes.
// Target paths written literally in the template ("/mnt/nand1-1/...") and
// path arguments made with ShPath are mapped through Path_Map.
//
// Host build: file commands (cp, rm, mv, mkdir, ls, ...) run for real on the
// mapped paths inside the sandbox. Commands that would change the machine
// (network set-up, mount, clock, daemons) are appended to the sandbox's shell
// log and never run; their output, where a caller reads it, comes from
// scripted outputs that the batch runner or a test registers.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

struct ShellArg {
  std::string value;
  bool isPath = false;  // map through Path_Map before quoting
};

inline ShellArg ShArg(std::string_view v) { return ShellArg{std::string(v), false}; }
inline ShellArg ShPath(std::string_view targetPath) { return ShellArg{std::string(targetPath), true}; }

// 'it'\''s' style quoting: the result is exactly one shell word.
std::string Shell_Quote(std::string_view v);

// Builds the command line that would be run (for logs and tests).
std::string Shell_Render(std::string_view tmpl, std::initializer_list<ShellArg> args = {});

// Runs the command like system(); returns its exit status (0 = success),
// -1 when it could not be started.
int Shell_Run(std::string_view tmpl, std::initializer_list<ShellArg> args = {});

// Runs the command like popen(..., "r") and collects at most maxBytes of its
// standard output into out. Returns the exit status.
int Shell_Read(std::string_view tmpl, std::initializer_list<ShellArg> args, std::string& out,
               size_t maxBytes = 65536);

// Shell_Read with input written to the command's standard input (then
// closed): a secret (a pass phrase) reaches the command without appearing
// in its arguments, the process list or the shell log. Returns the exit
// status, -1 when it could not be started.
int Shell_ReadInput(std::string_view tmpl, std::initializer_list<ShellArg> args, std::string_view input,
                    std::string& out, size_t maxBytes = 65536);

// Runs a whole command line taken from a maintenance file ("sh -c" with the
// line as one argument). The host build records it in the shell log and
// never runs it; its status is the scripted one.
int Shell_RunLine(std::string_view line);

// True when the command's first word changes the machine (network, mount,
// clock, daemons): such commands are recorded, not run, on the host.
bool Shell_IsMachineCommand(std::string_view word);

// Host only. The output a recorded machine command "prints", chosen by the
// longest registered prefix of the rendered command; "" when none.
void Shell_SetScriptedOutput(std::string_view commandPrefix, std::string output);
// Host only. The exit status a recorded command returns, chosen like the
// output (0 when none is registered).
void Shell_SetScriptedStatus(std::string_view commandPrefix, int status);
// Clears the scripted outputs and statuses.
void Shell_ClearScriptedOutputs();
// The sandbox file that collects recorded commands ("/tmp/shell.log" mapped).
std::string Shell_LogPath();
// Host only, for tests: while tracing is on, every command line as rendered
// (file commands and "sync" too) is kept in order; turning it on clears the
// list. Off at start.
void Shell_SetTrace(bool on);
std::vector<std::string> Shell_Trace();

// "sync" after every file write. On the board this is sync(); on the host the
// writers already flushed their file, so this only counts calls. A global
// sync may block for seconds (every dirty page, a USB copy under way): in a
// thread started for a real-time policy (Thread_IsRealtime) it is handed to
// the "flush" thread (SCHED_OTHER, started at the first hand-over) and
// returns at once; elsewhere it syncs before it returns. Never call it (or
// Sys_SyncFd) from the control loop or the streaming thread.
void Sys_Sync();
long Sys_SyncCount();
// fsync() of one open file or folder, counted like Sys_Sync. 0 or -1. The
// caller waits for its own file only, in any thread.
int Sys_SyncFd(int fd);
// Names of the threads (pthread names) that have called Sys_Sync or
// Sys_SyncFd in this process, first call first; at most 32 are kept. Lets a
// test check that no real-time thread ever waits for a flush.
std::vector<std::string> Sys_SyncThreadNames();
// The same for the global syncs alone (a hand-over is the flush thread's).
std::vector<std::string> Sys_GlobalSyncThreadNames();
// The files and folders Sys_SyncFd flushed, by device and inode, the last 64
// first call first: lets a test see that a writer flushed the very file it
// renamed into place, and its folder.
struct SyncedFile {
  uint64_t device = 0;
  uint64_t inode = 0;
  bool operator==(const SyncedFile&) const = default;
};
std::vector<SyncedFile> Sys_SyncedFiles();
