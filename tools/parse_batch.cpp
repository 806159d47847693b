// Batch runner of the host build (`parse_batch`): runs one program through
// the machine half of the controller without the GUI and reports to the
// terminal what its user needs. It checks the program before anything
// starts, prepares the sandbox that stands in for the board's file system
// (installation data refreshed from data/nand at every start, operator data
// never overwritten, pty serial ports, EEPROM and disk tables), makes the
// sandbox's "/mnt/nand1-1" the working folder as the watchdog does on the
// board, boots the simulated motion card in real time, runs the machine half
// of the start-up sequence with the machine threads (at default priority:
// --realtime gives them their real-time policies) and then the program as
// a main run (the sample pocket unless a path is given); everything the
// modules print goes to a log in the sandbox. The executed toolpath is left
// as CSV and SVG in the sandbox, the planned one as CSV beside them. The
// report lists the start-up's messages and the run's. Exit codes are in
// tools/run_report.h.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/control/control_loop.h"
#include "core/control/io_outputs.h"
#include "core/control/jog.h"
#include "core/control/manual_move.h"
#include "core/control/panel_keys.h"
#include "core/control/panel_scan.h"
#include "core/control/positioning.h"
#include "core/control/status_poll.h"
#include "core/machine/alarm.h"
#include "core/machine/eeprom.h"
#include "core/machine/eeprom_image.h"
#include "core/machine/factory_passwords.h"
#include "core/machine/machine_state.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_exchange.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/machine/run_log.h"
#include "core/machine/text_numbers.h"
#include "core/motion/axis_regs.h"
#include "core/motion/motion_device.h"
#include "core/motion/param_push.h"
#include "core/motion/stream_thread.h"
#include "core/periph/serial.h"
#include "core/periph/usb_disk.h"
#include "interp/exec/macro_vars.h"
#include "interp/exec/motion_prep.h"
#include "interp/exec/offsets.h"
#include "interp/parse/lang_file.h"
#include "interp/parse/lang_texts.h"
#include "interp/parse/parser.h"
#include "interp/parse/prog_index.h"
#include "interp/run/run_file.h"
#include "interp/run/run_thread.h"
#include "planner/lookahead.h"
#include "platform/app_exit.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/fmt.h"
#include "platform/host_start.h"
#include "platform/instance_lock.h"
#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/sim_card.h"
#include "platform/threads.h"
#include "tools/nand_install.h"
#include "tools/run_report.h"
#include "tools/toolpath_plot.h"
#include "tools/toolpath_store.h"
#include "ui/app_main.h"
#include "app/start.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultProgram = "/mnt/nand1-1/sample_pocket.nc";
constexpr int64_t kRunLimitMs = 10 * 60 * 1000;
constexpr int64_t kIdleLimitMs = 5000;  // for the machine to be idle after start-up
constexpr const char* kLogFile = "/run.log";

// The report goes to the terminal the runner was started from; what the
// modules print (diagnostics, shell commands' errors) goes to the log.
std::FILE* gReport = stdout;
std::FILE* gError = stderr;

struct LaunchOptions {
  std::string sandbox = "sandbox";
  std::string data = "data/nand";
  std::string program;  // as given: a board path, or a host file copied into "/local"
  bool realtime = false;  // --realtime: the machine threads at their policies, as on the board
};

bool ParseOptions(int argc, char** argv, LaunchOptions& opt) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--sandbox" && i + 1 < argc) {
      opt.sandbox = argv[++i];
    } else if (a == "--data" && i + 1 < argc) {
      opt.data = argv[++i];
    } else if (a == "--realtime") {
      opt.realtime = true;
    } else if (!a.empty() && a[0] != '-' && opt.program.empty()) {
      opt.program = argv[i];
    } else {
      std::fprintf(gError, "usage: parse_batch [--sandbox DIR] [--data DIR] [--realtime] [program.nc]\n");
      return false;
    }
  }
  return true;
}

// Creates the sandbox folder and sends the process's own output to its log,
// keeping the terminal for the report.
bool OpenSandbox(const LaunchOptions& opt) {
  std::error_code ec;
  fs::create_directories(opt.sandbox, ec);
  std::string root = fs::absolute(opt.sandbox, ec).lexically_normal().string();
  if (ec || !fs::is_directory(root, ec)) {
    std::fprintf(gError, "parse_batch: cannot create the sandbox %s\n", Report_Escape(root).c_str());
    return false;
  }
  Path_SetRoot(root);
  // Before anything is written: a second controller on this sandbox ends
  // here and leaves the first one's log alone.
  if (!InstanceLock_Take("/parse.lock")) return false;
  const std::string log = Path_Map(kLogFile);
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int report = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  const int error = ::fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  if (fd < 0 || report < 0 || error < 0) {
    std::fprintf(gError, "parse_batch: cannot write the log %s (%s)\n", Report_Escape(log).c_str(), std::strerror(errno));
    return false;
  }
  std::FILE* reportFile = ::fdopen(report, "w");
  std::FILE* errorFile = ::fdopen(error, "w");
  if (!reportFile || !errorFile) {
    std::fprintf(gError, "parse_batch: cannot keep the terminal for the report (%s)\n", std::strerror(errno));
    return false;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(fd, STDOUT_FILENO);
  ::dup2(fd, STDERR_FILENO);
  ::close(fd);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  gReport = reportFile;
  gError = errorFile;
  return true;
}

// The NAND installed from the data folder, then the devices the controller's
// host entry makes (platform/host_start.h). A data folder that cannot be
// installed whole ends the runner: without its parameter table the planner
// refuses every move, without the language files every message is empty.
bool PrepareSandbox(const LaunchOptions& opt) {
  std::vector<std::string> problems;
  const bool installed = Nand_Install(opt.data, Path_Map("/mnt/nand1-1"), &problems);
  if (!installed || !problems.empty()) {
    std::string why;
    for (const std::string& p : problems) why += (why.empty() ? "" : "; ") + p;
    std::fprintf(gError, "parse_batch: cannot install the data folder %s: %s\n", Report_Escape(opt.data).c_str(),
                 Report_Escape(why.empty() ? "not installed" : why).c_str());
    return false;
  }
  if (!HostStart_PrepareDevices()) {
    std::fprintf(gError, "parse_batch: cannot prepare the sandbox %s\n", Report_Escape(Path_Root()).c_str());
    return false;
  }
  return true;
}

// The machine half of the start-up sequence, in its order, through the
// start-up's own steps; the window kit, the screens and the main loop are
// left out.
void StartMachine() {
  StartUp_Hooks();
  StartUp_CleanUp();
  StartUp_Card();
  StartUp_Parameters();
  StartUp_ServiceValues();
  Param_LoadCoordinateFile();
  Param_CheckLimits();
  StartUp_AxesAndOffsets();
  StartUp_RunTimeDefaults();
  Card_ApplyParameters();
  StartUp_Peripherals();
  StartUp_Scheduling();
  StartUp_MachineThreads();
  StartUp_MachineReady();
  // The main loop pushes parameters held back while the machine looked busy.
  Card_ApplyPendingParameters();
  StartUp_Log();
}

// ---- the program -------------------------------------------------------------------

struct ProgramChoice {
  std::string given;   // as the user named it; "" for the sample
  fs::path host;       // a host file to install, empty for a board path
  std::string target;  // the path the board runs
};

// The board folders a program may be named in directly.
bool InProgramFolder(const std::string& target) {
  return target.rfind("/mnt/nand1-1/", 0) == 0 || target.rfind("/local/", 0) == 0;
}

// "" when the file can be read as a program, else why not.
std::string Unreadable(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return {};
}

// A path in the board's program folders names a board file; anything else a
// host file, relative to the folder the runner was started in, which is
// installed as "/local/<name>".
ProgramChoice ChooseProgram(const std::string& given, const fs::path& startFolder) {
  ProgramChoice c{given, {}, kDefaultProgram};
  if (given.empty()) return c;
  const std::string normal = fs::path(given).lexically_normal().string();
  if (InProgramFolder(given)) {
    c.target = normal;
    return c;
  }
  c.host = fs::path(given).is_absolute() ? fs::path(given) : startFolder / given;
  c.target = "/local/" + c.host.filename().string();
  return c;
}

// Checks what can be checked before the sandbox exists: the board path's
// folder and length, and the host file.
std::string CheckProgram(const ProgramChoice& c) {
  if (!InProgramFolder(c.target)) return "outside the board's program folders (/mnt/nand1-1, /local)";
  if (c.target.size() >= static_cast<size_t>(PATH_TEXT_SIZE)) return "name too long for the board";
  return c.host.empty() ? std::string() : Unreadable(c.host);
}

// Board side: the board file itself, or the host file's copy, written whole
// so that a failed copy never leaves a mix of two programs.
std::string InstallProgram(const ProgramChoice& c) {
  if (c.host.empty()) return Unreadable(Path_Map(c.target));
  std::ifstream in(c.host, std::ios::binary);
  if (!in.is_open()) return std::strerror(errno);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  if (in.bad()) return std::strerror(errno);
  if (!File_WriteWhole(c.target, bytes.data(), bytes.size())) return "cannot be copied into the sandbox";
  return {};
}

void RefuseProgram(const ProgramChoice& c, const std::string& why) {
  std::fprintf(gError, "parse_batch: cannot run %s: %s\n", Report_Escape(c.given).c_str(), Report_Escape(why).c_str());
}

// ---- the operator's answers ----------------------------------------------------------

// No operator stands at the batch runner: it answers what a run waits for as
// an operator would, a program stop (M0, M1, G4 P-1) with cycle start and a box with Enter,
// and lists each answer in its report, so a run never waits for nobody and
// the report shows what was passed over.
struct OperatorAnswer {
  double atS = 0;    // seconds into the run
  std::string what;  // what waited
  std::string answer;
};

std::mutex gAnswersMutex;  // the box is answered on the program-run or streaming thread
std::vector<OperatorAnswer> gAnswers;
std::atomic<int64_t> gRunStartMs{0};

void NoteAnswer(std::string what, const char* answer) {
  const double at = static_cast<double>(Clock_MonoMs() - gRunStartMs.load()) / 1000.0;
  std::printf("operator answer at %.2f s: %s: %s\n", at, what.c_str(), answer);  // into the log
  std::lock_guard lock(gAnswersMutex);
  gAnswers.push_back({at, std::move(what), answer});
}

// The box a run waits in (#1505, a tool check): Enter.
RunBoxAnswer AnswerBox(int text) {
  char shown[OPERATOR_MSG_SIZE];
  if (text == -1)
    MacroVar_CopyMsgText(shown);
  else
    Fmt_CopyTo(shown, sizeof shown, Lang_Text(text));
  NoteAnswer("box \"" + std::string(shown) + "\"", "Enter");
  return RunBoxAnswer::Ok;
}

// A main run held for the operator: a hold was taken whole since the last
// answer (its breakpoint saved, its pause program run) and nothing else is
// under way. No pause key is pressed here, so the hold is an M0 or M1.
int gHoldsAnswered = 0;

bool HeldForOperator() {
  return gHoldsTaken.load() > gHoldsAnswered && Run_StateIs(RunState::Paused) && !Run_PauseIs(PauseRequest::None) &&
         gRunRequest.load() == 0 && gAuxRun.load() == 0 && gProgramRunning.load() == 0 && gStreamGo.load() == 0 &&
         gStopRequest.load() == 0;
}

void AnswerHold() {
  gHoldsAnswered = gHoldsTaken.load();
  NoteAnswer("program stop (M0, M1, G4 P-1)", "cycle start");
  Run_ResumeHeld();
  RunLog_Timer(1);  // the cycle start's restart of the processing timer
}

// ---- an exit the controller asks for ------------------------------------------------

// The controller ends itself where the board's watchdog would start it again
// (the status poll giving up on a stop that waited too long). The runner did
// not ask for that: it stops sampling and reports the exit as an error. The
// exiting thread (the control loop) is held here, so nothing of the machine
// moves on while the report is written.
std::atomic<int> gControllerExit{-1};
char gControllerExitReason[160] = {};

[[noreturn]] void HoldExitingThread(int code, const char* reason) {
  Fmt_CopyTo(gControllerExitReason, sizeof gControllerExitReason, reason);
  gControllerExit.store(code, std::memory_order_release);
  for (;;) Clock_SleepMs(1000);
}

bool ControllerExited() { return gControllerExit.load(std::memory_order_acquire) >= 0; }

// ---- the run -----------------------------------------------------------------------

// As the cycle start key does: the extent file is read before the run and,
// after a real run, written again.
void RequestMainRun(const std::string& target) {
  Jog_CoupleAxes();
  Run_Request({.path = target.c_str(),
               .resetRunState = true,
               .resume = 0,
               .startLine = 0,
               .posFileUpdate = 1,
               .posFileWanted = 1,
               .mode = ModeRequest::ProgramRun});
}

// The main loop's clock text, which timed message lines carry.
void UpdateClockText() {
  std::tm tm{};
  Clock_LocalTime(Clock_WallTime(), &tm);
  char text[48];  // 19 characters; room for what the compiler cannot rule out
  std::snprintf(text, sizeof text, "%4d/%02d/%02d %02d:%02d:%02d", (tm.tm_year + 1900) % 10000, (tm.tm_mon + 1) % 100,
                tm.tm_mday % 100, tm.tm_hour % 100, tm.tm_min % 100, tm.tm_sec % 100);
  App_SetClockText(text);
}

bool RunEnded() {
  return gRunRequest.load() == 0 && gProgramRunning.load() == 0 && gAuxRun.load() == 0 && Run_State() < Run_Value(RunState::Running) &&
         gStreamGo.load() == 0;
}

double AxisPosition(int a) {
  const PlanPara& pp = PlanPara_Current();
  const double ppu = pp.pulsesPerUnit[static_cast<size_t>(a)] > 0 ? pp.pulsesPerUnit[static_cast<size_t>(a)] : 1.0;
  return Card_ReadAxisPosition(a) / ppu;
}

// X, Y and Z at one instant of the simulated card. Read one by one through
// the registers, a rapid (83 mm/s) runs on between the reads on a loaded host
// and shows as a false deviation of a tenth of a millimetre.
ToolpathSample Sample() {
  ToolpathSample s{};
  std::array<int32_t, 3> pulses{};
  SimCard_Update([&](SimCardState& card) {
    for (int a = 0; a < 3; ++a) pulses[static_cast<size_t>(a)] = Sim_Position(card, a);
  });
  s.timeS = static_cast<double>(Clock_MonoUs()) / 1e6;
  const PlanPara& pp = PlanPara_Current();
  for (size_t a = 0; a < pulses.size(); ++a)
    s.pos[a] = pulses[a] / (pp.pulsesPerUnit[a] > 0 ? pp.pulsesPerUnit[a] : 1.0);
  return s;
}

struct RunOutcome {
  bool ended = false;
  bool exited = false;  // the controller ended itself (the exit hook held it)
  bool started = false;  // the program-run thread took the request and opened the program
  bool alarm = false;
  bool refused = false;  // the planner refused the run: nothing was run to its end
  double seconds = 0;
  int startUpEnd = 0;  // the ring's lines before it are the start-up's
  int firstMsg = 0;
  int alarmSeen = -1;  // the last alarm code seen while the run was sampled
  std::vector<ToolpathSample> samples;
};

// True when a line of the run is an alarm that stops the machine.
bool StopAlarmSince(int from) {
  std::array<MsgEntry, MSG_RING_SIZE> ring{};
  const int count = Msg_Snapshot(ring);
  for (int i = std::max(from, count - MSG_RING_SIZE); i < count; ++i)
    if (ring[static_cast<size_t>(i % MSG_RING_SIZE)].kind == 1) return true;
  return false;
}

// An alarm while the start-up loaded its files stops the machine; the control
// loop's idle reset releases the stop, as the operator sees it happen before
// pressing cycle start. A run requested while the stop stands is dropped.
void WaitForIdleMachine() {
  const int64_t t0 = Clock_MonoMs();
  while ((gStopRequest.load() != 0 || !RunEnded()) && !ControllerExited() && Clock_MonoMs() - t0 < kIdleLimitMs)
    Clock_SleepMs(2);
}

// Runs the program as a main run and samples the card's positions until the
// run ends; the control loop draws each node it sees executed.
RunOutcome RunProgram(const std::string& target) {
  RunOutcome r;
  Param_Set(PARAM_DRAW_EXECUTED, 1.0);  // the control loop draws every executed node
  ToolpathStore_Clear();
  Alarm_SetPrefix("");
  r.startUpEnd = gMsgCount.load();
  // Selected as the operator selects it: the EEPROM keeps its path, so the
  // breakpoint of a power failure or a crash names it at the next start.
  RunLog_SelectProgram(target.c_str());
  r.firstMsg = gMsgCount.load();
  Alarm_MarkFirstStop();
  r.samples.push_back(Sample());
  RunLog_MainLoopUpdate();  // idle: the processing timer starts from here
  const int64_t t0 = Clock_MonoMs();
  gRunStartMs = t0;
  gHoldsAnswered = gHoldsTaken.load();
  RequestMainRun(target);
  Clock_SleepMs(50);
  while (!(r.ended = RunEnded())) {
    if ((r.exited = ControllerExited())) break;
    if (Clock_MonoMs() - t0 > kRunLimitMs) break;
    if (HeldForOperator()) AnswerHold();
    UpdateClockText();
    // The main loop's timer step: the program's end line (#1506 = 30)
    // reports the run time it has counted.
    RunLog_MainLoopUpdate();
    r.samples.push_back(Sample());
    if (int code = gLastAlarm.load(); code >= 0) r.alarmSeen = code;
    Clock_SleepMs(2);
  }
  r.samples.push_back(Sample());
  r.seconds = static_cast<double>(Clock_MonoMs() - t0) / 1000.0;
  r.alarm = gStopRequest.load() == 1 || StopAlarmSince(r.firstMsg);
  r.refused = Plan_RunRefused();
  char runFile[PATH_TEXT_SIZE];
  GcProg_CopyRunFilePath(runFile);
  r.started = target == runFile;
  return r;
}

// ---- the report --------------------------------------------------------------------

std::array<double, 3> EndOffset() {
  std::array<double, 3> off{};
  for (size_t a = 0; a < off.size(); ++a) off[a] = gWorkOffset[a] + gToolOffset[a] + gToolLenOffset[a] + gLocalShift[a];
  return off;
}

// Linear axes in mm, rotary axes in degrees.
void PrintPosition(const char* label, bool program) {
  std::string linear, rotary;
  for (int a = 0; a < std::min(gAxisCount.load(), AXIS_MAX); ++a) {
    const size_t i = static_cast<size_t>(a);
    double v = AxisPosition(a);
    if (program) v -= gWorkOffset[i] + gToolOffset[i] + gToolLenOffset[i] + gLocalShift[i];
    char text[48];
    std::snprintf(text, sizeof text, " %c%.4f", "XYZAB"[a], v);
    (a < 3 ? linear : rotary) += text;
  }
  std::fprintf(gReport, "%s%s mm%s%s\n", label, linear.c_str(), rotary.empty() ? "" : ",",
               rotary.empty() ? "" : (rotary + " deg").c_str());
}

// The ring's lines from..end-1 that it still holds; end < 0: to the newest.
void PrintRingPart(std::FILE* out, int from, int end) {
  std::array<MsgEntry, MSG_RING_SIZE> ring{};
  const int count = Msg_Snapshot(ring);
  const int last = end < 0 ? count : std::min(end, count);
  const int first = std::max(from, count - MSG_RING_SIZE);
  if (first >= last) std::fprintf(out, "  (none)\n");
  for (int i = first; i < last; ++i) {
    const MsgEntry& e = ring[static_cast<size_t>(i % MSG_RING_SIZE)];
    std::fprintf(out, "  [%s] %s\n", Report_Escape(e.source).c_str(), Report_Escape(e.text).c_str());
  }
}

void PrintRing(std::FILE* out, int from) { PrintRingPart(out, from, -1); }

// The idle reset after a stopped run clears the alarm's code but keeps its
// text: the code seen while sampling where its text matches, else the first
// stopping coded message with that text.
int AlarmCode(int seen, const char* text) {
  if (int now = gLastAlarm.load(); now >= 0) return now;
  auto hasText = [&](int row) { return std::strncmp(Lang_Text(row), text, ALARM_TEXT_SIZE - 1) == 0; };
  if (int row = Alarm_FindRow(seen); seen >= 0 && row >= 0 && hasText(row)) return seen;
  for (int n = LANG_MESSAGE_FIRST; n < LANG_TEXT_COUNT; ++n) {
    const LangText& t = gLangTexts[static_cast<size_t>(n)];
    if (t.type == 1 && hasText(n)) return t.value;
  }
  return seen;
}

// "alarm 16: <text>, line 3: <program line>": the line reference is the
// ":L<n>[<line>]" label the alarm left, which the runner emptied before
// the run. The alarm that ended the run is the first that stopped it; the
// ones after it follow from the stop (a soft limit's 203 gives way to the
// card's 101 once its event bits are cleared).
void PrintAlarm(int seen) {
  char text[ALARM_TEXT_SIZE], prefix[ALARM_TEXT_SIZE];
  int code = Alarm_CopyFirstStop(text, prefix);
  if (code < 0) {
    Alarm_CopyTexts(text, prefix);
    code = AlarmCode(seen, text);
  }
  // The reference may follow a label (a limit's axes: " X+:L2[...]"),
  // which goes with the text.
  std::string line;
  std::string shown = text;
  std::string_view ref = prefix;
  const size_t at = ref.find(":L");
  const size_t open = ref.find('['), close = ref.rfind(']');
  if (at != std::string_view::npos && open != std::string_view::npos && close != std::string_view::npos && at < open &&
      close > open) {
    shown += std::string(ref.substr(0, at));
    line = ", line " + std::string(ref.substr(at + 2, open - at - 2)) + ": " +
           std::string(ref.substr(open + 1, close - open - 1));
  } else if (!ref.empty()) {
    line = " (" + std::string(ref) + ")";
  }
  std::fprintf(gReport, "alarm %d: %s%s\n", code, Report_Escape(shown).c_str(), Report_Escape(line).c_str());
}

void PrintAnswers() {
  std::lock_guard lock(gAnswersMutex);
  std::fprintf(gReport, "operator answers:\n");
  if (gAnswers.empty()) std::fprintf(gReport, "  (none)\n");
  for (const OperatorAnswer& a : gAnswers)
    std::fprintf(gReport, "  %.2f s: %s: %s\n", a.atS, Report_Escape(a.what).c_str(), a.answer.c_str());
}

void PrintReport(const ProgramChoice& c, const RunOutcome& r, const ToolpathPlot& plot) {
  if (c.given.empty())
    std::fprintf(gReport, "program: the sample data/nand/sample_pocket.nc (board: %s)\n", c.target.c_str());
  else
    std::fprintf(gReport, "program: %s (board: %s)\n", Report_Escape(c.given).c_str(),
                 Report_Escape(c.target).c_str());
  const char* how = r.exited    ? "did not end: the controller ended itself"
                    : !r.ended   ? "did not end"
                    : !r.started ? "refused: the machine was stopped and did not start it"
                    : r.alarm   ? "stopped by an alarm"
                    : r.refused ? "refused by the planner"
                                : "ended";
  std::fprintf(gReport, "run %s after %.2f s\n", how, r.seconds);
  if (r.exited)
    std::fprintf(gReport, "controller exit: code %d, %s\n", gControllerExit.load(),
                 Report_Escape(gControllerExitReason).c_str());
  PrintAnswers();
  PrintPosition("machine position:", false);
  PrintPosition("program position:", true);
  std::fprintf(gReport, "start-up messages:\n");
  PrintRingPart(gReport, 0, r.startUpEnd);
  std::fprintf(gReport, "messages of the run:\n");
  PrintRing(gReport, r.firstMsg);
  if (r.alarm) PrintAlarm(r.alarmSeen);
  std::fprintf(gReport, "toolpath: %s (largest deviation %.4f mm from the planned path), %s, planned path %s\n",
               Report_Escape(Path_Map("/toolpath.svg")).c_str(), plot.maxDeviation,
               Report_Escape(Path_Map("/toolpath.csv")).c_str(), Report_Escape(Path_Map("/toolpath_planned.csv")).c_str());
  std::fprintf(gReport, "log: %s\n", Report_Escape(Path_Map(kLogFile)).c_str());
  std::fflush(gReport);
}

// The planned path is the nodes the control loop saw executed. The approach
// lift before the first node is a jog move, not a node: the run's start
// position joins the first node as a rapid piece.
std::vector<ToolpathPoint> PlannedPath(const RunOutcome& r) {
  std::vector<ToolpathPoint> planned = ToolpathStore_Copy();
  if (planned.empty()) return planned;
  planned.front().penUp = false;
  planned.front().rapid = true;
  planned.insert(planned.begin(), ToolpathPoint{r.samples.front().pos, planned.front().offset, true, true});
  return planned;
}

// The machine threads never stop: the process ends without static
// destructors, which would pull shared state from under the running threads
// (under a sanitizer the exit could then hang).
[[noreturn]] void Finish(int code) {
  std::fflush(stdout);
  std::fflush(stderr);
  std::fflush(gReport);
  std::fflush(gError);
  std::_Exit(code);
}

}  // namespace

int main(int argc, char** argv) {
  LaunchOptions opt;
  if (!ParseOptions(argc, argv, opt)) return RUN_EXIT_LAUNCHER;
  std::error_code ec;
  const fs::path startFolder = fs::current_path(ec);
  if (ec) {
    std::fprintf(gError, "parse_batch: cannot tell the folder it runs in (%s)\n", ec.message().c_str());
    return RUN_EXIT_LAUNCHER;
  }
  const ProgramChoice program = ChooseProgram(opt.program, startFolder);
  if (std::string why = CheckProgram(program); !why.empty()) {
    RefuseProgram(program, why);
    return RUN_EXIT_LAUNCHER;
  }
  // Before the sandbox is made: a wrong --data (the host's root) leaves
  // nothing behind.
  if (std::string why = Nand_CheckDataFolder(opt.data); !why.empty()) {
    std::fprintf(gError, "parse_batch: cannot install the data folder %s: %s\n", Report_Escape(opt.data).c_str(),
                 Report_Escape(why).c_str());
    return RUN_EXIT_LAUNCHER;
  }
  if (!OpenSandbox(opt) || !PrepareSandbox(opt)) return RUN_EXIT_LAUNCHER;
  if (std::string why = InstallProgram(program); !why.empty()) {
    RefuseProgram(program, why);
    return RUN_EXIT_LAUNCHER;
  }
  // A batch tool on a development machine: its threads take no real-time
  // priority from the developer's other work unless asked.
  HostStart_AskRealtime(opt.realtime, "parse_batch --realtime");
  HostStart_BootCard(CardCounters::Fresh);
  UpdateClockText();
  ToolpathStore_Attach();  // the planned path comes from what the view is given
  App_SetExitHook(HoldExitingThread);
  StartMachine();
  MacroVar_SetMessageBoxHook(AnswerBox);  // after the start-up's hooks, which set the screen's box
  std::printf("start-up messages:\n");
  PrintRing(stdout, 0);  // into the log
  WaitForIdleMachine();

  const RunOutcome run = RunProgram(program.target);
  ToolpathRun info{program.given.empty() ? "sample_pocket.nc" : Report_Escape(program.given), run.seconds, EndOffset()};
  const std::vector<ToolpathPoint> planned = PlannedPath(run);
  ToolpathPlot plot = Toolpath_Write(Path_Map("/toolpath.csv"), Path_Map("/toolpath.svg"), planned, run.samples, info);
  Toolpath_WritePlannedCsv(Path_Map("/toolpath_planned.csv"), planned);
  PrintReport(program, run, plot);
  Finish(!run.ended                                   ? RUN_EXIT_LAUNCHER
         : (!run.started || run.alarm || run.refused) ? RUN_EXIT_ALARM
                                                      : RUN_EXIT_END);
}
