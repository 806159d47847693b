// Host launcher of the controller: the `parse` of the host build. It prepares
// the sandbox that stands in for the board's file system (installation data
// refreshed from data/nand at every start, operator data never overwritten,
// pty serial ports, EEPROM and disk tables), makes the sandbox's
// "/mnt/nand1-1" the working folder as the watchdog does on the board, boots
// the simulated motion card in real time and runs the machine half of the
// start-up sequence with the machine threads. The window kit and the screens
// do not exist yet, so instead of the GUI main loop it runs one program as a
// main run (the sample pocket unless a path is given), prints the run time,
// the end positions and the operator messages, and leaves the executed
// toolpath as CSV and SVG in the sandbox.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "core/control/control_loop.h"
#include "core/machine/eeprom.h"
#include "core/control/io_outputs.h"
#include "core/control/jog.h"
#include "core/machine/machine_state.h"
#include "core/motion/motion_device.h"
#include "core/machine/msg_ring.h"
#include "core/control/panel_keys.h"
#include "core/motion/param_push.h"
#include "core/machine/param_table.h"
#include "core/machine/plan_para.h"
#include "core/control/positioning.h"
#include "core/machine/alarm.h"
#include "core/motion/axis_regs.h"
#include "core/machine/run_log.h"
#include "core/periph/serial.h"
#include "core/control/status_poll.h"
#include "core/motion/stream_thread.h"
#include "core/periph/usb_disk.h"
#include "interp/lang_file.h"
#include "interp/lang_texts.h"
#include "interp/motion_prep.h"
#include "interp/offsets.h"
#include "interp/parser.h"
#include "interp/prog_index.h"
#include "interp/run_thread.h"
#include "platform/clock.h"
#include "platform/fmt.h"
#include "platform/host_devices.h"
#include "platform/paths.h"
#include "platform/pty_ports.h"
#include "platform/shell.h"
#include "platform/sim_card.h"
#include "platform/sim_io.h"
#include "platform/sim_moves.h"
#include "platform/sim_panel.h"
#include "platform/sim_records.h"
#include "platform/sim_spindle.h"
#include "platform/storage_devices.h"
#include "platform/threads.h"
#include "tools/nand_table.h"
#include "tools/toolpath_plot.h"
#include "ui/app_main.h"
#include "ui/headless/simview_store.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kDefaultProgram = "/mnt/nand1-1/sample_pocket.nc";
constexpr int64_t kRunLimitMs = 10 * 60 * 1000;

struct LaunchOptions {
  std::string sandbox = "sandbox";
  std::string data = "data/nand";
  std::string program;  // target path, or a host file copied into "/local"
};

bool ParseOptions(int argc, char** argv, LaunchOptions& opt) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a == "--sandbox" && i + 1 < argc) {
      opt.sandbox = argv[++i];
    } else if (a == "--data" && i + 1 < argc) {
      opt.data = argv[++i];
    } else if (!a.empty() && a[0] != '-' && opt.program.empty()) {
      opt.program = argv[i];
    } else {
      std::fprintf(stderr, "usage: parse [--sandbox DIR] [--data DIR] [program.nc]\n");
      return false;
    }
  }
  return true;
}

// Operator data: what the machine's user changes. Installed once, then kept.
bool IsOperatorFile(const std::string& name) {
  return name == "setting" || name == ".setting" || name == "coordinate" || name == "network.conf" ||
         name == "listworking" || name == "processing" || name == "processing1" || name == "mdiblock" ||
         name.rfind(".break", 0) == 0;
}

// Copies the default NAND contents into the sandbox; the parameter table
// becomes the binary setting and coordinate files when they are missing.
void InstallNandData(const fs::path& from, const fs::path& nand) {
  std::error_code ec;
  if (!fs::is_directory(from, ec)) {
    std::printf("install: no data folder %s\n", from.c_str());
    return;
  }
  for (const auto& entry : fs::recursive_directory_iterator(from, ec)) {
    if (!entry.is_regular_file()) continue;
    fs::path rel = fs::relative(entry.path(), from, ec);
    std::string name = rel.filename().string();
    if (name == "params.txt" || name == "README.md") continue;
    fs::path dst = nand / rel;
    fs::create_directories(dst.parent_path(), ec);
    if (fs::exists(dst, ec) && IsOperatorFile(name)) continue;
    fs::copy_file(entry.path(), dst, fs::copy_options::overwrite_existing, ec);
    if (ec) std::printf("install: cannot copy %s (%s)\n", rel.c_str(), ec.message().c_str());
  }
  if (fs::exists(nand / "setting", ec)) return;
  std::ifstream in(from / "params.txt", std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), {});
  NandTable table;
  std::string error;
  if (!NandTable_Parse(text, table, error) || !NandTable_WriteFiles(table, nand.string()))
    std::printf("install: parameter table not written: %s\n", error.c_str());
}

bool PrepareSandbox(const LaunchOptions& opt) {
  std::error_code ec;
  fs::create_directories(opt.sandbox, ec);
  std::string root = fs::absolute(opt.sandbox, ec).lexically_normal().string();
  Path_SetRoot(root);
  if (!Path_PrepareSandbox()) {
    std::printf("sandbox: cannot prepare %s\n", root.c_str());
    return false;
  }
  InstallNandData(opt.data, Path_Map("/mnt/nand1-1"));
  StorageDevices_PrepareEeprom();
  StorageDevices_PrepareUsbTables();
  HostDevices_PrepareNetwork();
  HostDevices_PrepareCodeReader();
  PtyPorts_Prepare();
  if (::chdir(Path_Map("/mnt/nand1-1").c_str()) != 0) {
    std::printf("sandbox: cannot enter %s\n", Path_Map("/mnt/nand1-1").c_str());
    return false;
  }
  return true;
}

void BootSimulatedCard() {
  SimCardConfig cfg;
  cfg.time = SimTime::Real;
  SimCard_Reset(cfg);
  SimRecords_Install();
  SimIo_Install();
  SimSpindle_Install();
  SimMoves_Install();
  SimPanel_Install();
}

void StartThread(const char* name, ThreadFn fn, int policy, int priority) {
  Thread_Start(name, fn, nullptr, policy, priority, true);
}

void LogStartupLines() {
  const uint32_t secs = gOperatingSeconds.load();
  std::string line = Fmt_Checked("%s%d,%s%02d:%02d:%02d", Lang_Text(121), static_cast<int>(gPowerFailCount.load()),
                                 Lang_Text(122), static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                                 static_cast<int>(secs % 60));
  Msg_Append(0, line.c_str());
}

// The machine half of the start-up sequence, in its order; the window kit,
// the screens and the main loop are left out.
void StartMachine() {
  Shell_Run("mkdir /local");
  Shell_Run("sync");
  Shell_Run("rm -f /mnt/nand1-1/*bak");
  Shell_Run("sync");
  Shell_Run("rm -f /mnt/nand1-1/program_start.nc");
  Shell_Run("sync");
  Card_Open();
  Card_ReadBoardInfo();
  Param_LoadSettingFile();
  Lang_LoadStartupFiles();
  GcProg_IndexLibraries();
  Param_Set(PARAM_TOOLPATH_VIEW, 0.0);
  Param_LoadCoordinateFile();
  for (int a = 0; a < AXIS_MAX; ++a) gAxisEnabled[a] = 1;
  Offsets_SelectToolOffsets();
  gMsgCount = 0;
  gFeedOverride = 100;
  gSpindleOverride = 100;
  gRapidOverride = 100;
  gStopRequest = 0;
  gAccessLevel = -1;
  RunLog_Timer(2);
  Card_ApplyParameters();
  Serial_OpenSP0();
  Serial_OpenSP1();
  Eeprom_Open();
  Card_InitKeyScan();
  Io_LedTest();
  Param_Set(PARAM_AXIS_RUN_LOCK, 0.0);
  Thread_SetProcessScheduling(SCHED_RR, 60);
  StartThread("control", Status_ControlLoop, SCHED_FIFO, 90);
  StartThread("eeprom", Eeprom_SaverThread, SCHED_FIFO, 20);
  StartThread("stream", Stream_Thread, SCHED_RR, 80);
  Interp_StartRunThread();
  StartThread("jog", Jog_WorkerThread, SCHED_RR, 60);
  if (Param_Int(PARAM_SERIAL_LINES) != 0) StartThread("serial_rx", Serial_LineReceiverThread, SCHED_RR, 40);
  Jog_CoupleAxes();
  Card_ApplyParameters();
  gPassFlag = 1;
  gStartLine = 0;
  Run_SetPauseRequest(0.0);
  Run_SetState(-1.0);
  // The main loop pushes parameters held back while the machine looked busy.
  Card_ApplyPendingParameters();
  Eeprom_LoadAtStart();
  LogStartupLines();
  Status_Poll();
  Card_WrapRotaryAxes();
  Usb_Poll();
}

// Installs a host file named on the command line as "/local/<name>".
std::string ProgramTarget(const std::string& given, const std::string& cwdAtStart) {
  if (given.empty()) return kDefaultProgram;
  if (given.rfind("/mnt/", 0) == 0 || given.rfind("/local/", 0) == 0) return given;
  fs::path host = fs::path(given).is_absolute() ? fs::path(given) : fs::path(cwdAtStart) / given;
  std::string target = "/local/" + host.filename().string();
  std::error_code ec;
  fs::copy_file(host, Path_Map(target), fs::copy_options::overwrite_existing, ec);
  if (ec) std::printf("program: cannot copy %s (%s)\n", host.c_str(), ec.message().c_str());
  return target;
}

void RequestMainRun(const std::string& target, int mode) {
  Fmt_CopyTo(gProgramPath, sizeof gProgramPath, target);
  Run_SetState(0.0);
  Jog_CoupleAxes();
  gRunResume = 0;
  gStartLine = 0;
  gPosFileWanted = 1;
  gMachineModeAfterRun = 0;
  gMachineMode = mode;
  gRunRequest.store(1, std::memory_order_release);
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
  return gRunRequest.load() == 0 && gProgramRunning.load() == 0 && gAuxRun.load() == 0 && Run_State() < 0 &&
         gStreamGo.load() == 0;
}

// Waits for the run to end, sampling the card's positions meanwhile.
bool WaitForRun(std::vector<ToolpathSample>* samples) {
  const int64_t start = Clock_MonoMs();
  Clock_SleepMs(50);
  while (!RunEnded()) {
    if (Clock_MonoMs() - start > kRunLimitMs) return false;
    UpdateClockText();
    if (samples) {
      ToolpathSample s{};
      s.timeS = static_cast<double>(Clock_MonoUs()) / 1e6;
      const PlanPara& pp = PlanPara_Current();
      for (int a = 0; a < 3; ++a) {
        double ppu = pp.pulsesPerUnit[a] > 0 ? pp.pulsesPerUnit[a] : 1.0;
        s.pos[a] = Card_ReadAxisPosition(a) / ppu;
      }
      samples->push_back(s);
    }
    Clock_SleepMs(2);
  }
  return true;
}

void PrintRing(int from) {
  std::array<MsgEntry, MSG_RING_SIZE> ring{};
  int count = Msg_Snapshot(ring);
  int first = std::max(from, count > MSG_RING_SIZE ? count - MSG_RING_SIZE : 0);
  for (int i = first; i < count; ++i) {
    const MsgEntry& e = ring[static_cast<size_t>(i % MSG_RING_SIZE)];
    std::printf("  [%s] %s\n", e.source, e.text);
  }
}

}  // namespace

int main(int argc, char** argv) {
  LaunchOptions opt;
  if (!ParseOptions(argc, argv, opt)) return 2;
  std::string cwd = fs::current_path().string();
  if (!PrepareSandbox(opt)) return 1;
  BootSimulatedCard();
  UpdateClockText();
  StartMachine();
  std::printf("start-up messages:\n");
  PrintRing(0);

  std::string target = ProgramTarget(opt.program, cwd);
  std::printf("program: %s\n", target.c_str());

  // The preview draws the programmed path (and writes the extent file).
  SimViewHl_SetQuiet(true);
  SimViewHl_Clear();
  int firstMsg = gMsgCount.load();
  RequestMainRun(target, 9);
  WaitForRun(nullptr);
  std::vector<ToolpathPoint> programmed = SimViewHl_Copy();

  std::vector<ToolpathSample> samples;
  const int64_t t0 = Clock_MonoMs();
  RequestMainRun(target, 8);
  bool ended = WaitForRun(&samples);
  const double runS = static_cast<double>(Clock_MonoMs() - t0) / 1000.0;

  std::printf("run %s after %.2f s\n", ended ? "ended" : "did not end", runS);
  const PlanPara& pp = PlanPara_Current();
  std::printf("machine position:");
  for (int a = 0; a < gAxisCount.load(); ++a) {
    double ppu = pp.pulsesPerUnit[a] > 0 ? pp.pulsesPerUnit[a] : 1.0;
    std::printf(" %c%.4f", "XYZAB"[a], Card_ReadAxisPosition(a) / ppu);
  }
  std::printf("\nprogram position:");
  for (int a = 0; a < gAxisCount.load(); ++a) {
    double ppu = pp.pulsesPerUnit[a] > 0 ? pp.pulsesPerUnit[a] : 1.0;
    double machine = Card_ReadAxisPosition(a) / ppu;
    double program = machine - gWorkOffset[a] - gToolOffset[a] - gToolLenOffset[a] - gLocalShift[a];
    std::printf(" %c%.4f", "XYZAB"[a], program);
  }
  std::printf("\nmessages of the run:\n");
  PrintRing(firstMsg);
  if (gLastAlarm.load() >= 0) std::printf("last alarm: %d\n", gLastAlarm.load());

  ToolpathPlot plot = Toolpath_Write(Path_Map("/toolpath.csv"), Path_Map("/toolpath.svg"), programmed, samples, runS);
  std::printf("toolpath: %s, %s (largest deviation %.4f)\n", Path_Map("/toolpath.csv").c_str(),
              Path_Map("/toolpath.svg").c_str(), plot.maxDeviation);
  std::fflush(stdout);
  return ended ? 0 : 1;
}
