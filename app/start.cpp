// The controller's start-up sequence, once and in its fixed order on the main
// thread, and then the GUI main loop for the rest of the process. No step
// stops the sequence: a step that fails leaves its defaults and the next one
// runs; nothing is retried.
#include "app/start.h"

#include <array>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/control/control_loop.h"
#include "core/control/io_outputs.h"
#include "core/control/jog.h"
#include "core/control/jog_moves.h"
#include "core/control/manual_move.h"
#include "core/control/panel_keys.h"
#include "core/control/panel_scan.h"
#include "core/control/status_poll.h"
#include "core/machine/alarm.h"
#include "core/machine/eeprom.h"
#include "core/machine/eeprom_image.h"
#include "core/machine/factory_passwords.h"
#include "core/machine/machine_state.h"
#include "core/machine/machine_status.h"
#include "core/machine/msg_ring.h"
#include "core/machine/param_exchange.h"
#include "core/machine/param_numbers.h"
#include "core/machine/param_table.h"
#include "core/machine/run_log.h"
#include "core/machine/run_owner.h"
#include "core/machine/text_numbers.h"
#include "core/motion/axis_regs.h"
#include "core/motion/motion_device.h"
#include "core/motion/param_push.h"
#include "core/motion/stream_thread.h"
#include "core/periph/code_reader.h"
#include "core/periph/serial.h"
#include "core/periph/usb_disk.h"
#include "interp/exec/macro_vars.h"
#include "interp/exec/offsets.h"
#include "interp/parse/lang_file.h"
#include "interp/parse/lang_texts.h"
#include "interp/parse/parser.h"
#include "interp/parse/prog_index.h"
#include "interp/parse/scanner.h"
#include "interp/run/breakpoints.h"
#include "interp/run/run_thread.h"
#include "planner/seg_plan.h"
#include "planner/seg_queue.h"
#include "platform/clock.h"
#include "platform/convert.h"
#include "platform/files.h"
#include "platform/fmt.h"
#include "platform/kit/EDIT.h"
#include "platform/kit/FRAMEWIN.h"
#include "platform/kit/GUI.h"
#include "platform/kit/KitPort.h"
#include "platform/kit/TEXT.h"
#include "platform/kit/WINDOW.h"
#include "platform/lcd.h"
#include "platform/shell.h"
#include "platform/threads.h"
#include "screens/management/file_manager.h"
#include "screens/management/file_ops.h"
#include "screens/management/file_window.h"
#include "screens/management/message_screen.h"
#include "screens/management/network_settings.h"
#include "screens/management/param_screen.h"
#include "screens/management/port_screen.h"
#include "screens/management/system_screen.h"
#include "screens/management/trail_screen.h"
#include "screens/production/main_screen.h"
#include "screens/production/mdi_slots.h"
#include "screens/production/work_list.h"
#include "ui/app_main.h"
#include "ui/key_input.h"
#include "ui/keypad.h"
#include "ui/kitport.h"
#include "ui/popup.h"
#include "ui/screen_table.h"
#include "ui/screenshot.h"
#include "ui/simview.h"
#include "ui/softkeys.h"

namespace {

constexpr const char* kLogo = "/mnt/nand1-1/logo.bmp";
constexpr const char* kStartProgram = "/mnt/nand1-1/sysstart.nc";
constexpr int kSysVar1508 = 1508;
constexpr int kSysVar1514 = 1514;
constexpr int kSysVarStartAnswer = 1992;
constexpr int kSysVar1993 = 1993;
constexpr int kSysVarUserLedFirst = 2072;  // #2072..#2079: LEDs of status codes 92..99
constexpr int kStatusUserKeyFirst = 92;
constexpr int kUserKeyCount = 8;
constexpr int kSysVarClearFirst = 1997;
constexpr int kSysVarClearLast = 2010;
constexpr int kOutputsShown = 21;
constexpr int kInputsShown = 20;
constexpr int kInputsShownDriverPanel = 24;
constexpr int kToolLenCancel = 49;  // G49
constexpr int kCreateFlagsMemDev = 4;
constexpr int kLogoMaxSeconds = 10;
constexpr int kDelayUnitsPerSecond = 10000;  // GUI_X_Delay counts 100 us
constexpr double kWildPosition = 100000.0;
constexpr int kDisplayWidth = 1024;
constexpr int kDisplayHeight = 600;
constexpr int kBreakSlotFirst = 2;
constexpr int kBreakSlotLast = 9;
// Start-up's warnings in the ring: the alarm class, so they stand out.
constexpr int kRingKindAlarm = 1;

void Sync() { Shell_Run("sync"); }

// The file's name as the operator knows it: "/mnt/nand1-1/msg1" is "msg1".
std::string FileName(const char* path) {
  const std::string_view p = path != nullptr ? path : "";
  const size_t slash = p.rfind('/');
  return std::string(slash == std::string_view::npos ? p : p.substr(slash + 1));
}

// One ordinary ring line when the stored image is damaged: which file, why,
// and what start-up does instead. True when it is sound (or missing).
bool ImageSound(const StoredImage& image, const char* instead) {
  const std::string why = StartUp_ImageDamage(image);
  if (why.empty()) return true;
  StartUp_FileMessage(Fmt_Checked("%s damaged (%s): %s", FileName(image.path).c_str(), why.c_str(), instead), false);
  return false;
}

// "eng damaged at byte 812" (where its load stopped), "msg1 damaged".
std::string Damaged(const LangFileLoad& load) {
  const std::string name = FileName(load.path);
  if (load.whole) return name + " damaged";
  return Fmt_Checked("%s damaged at byte %d", name.c_str(), load.stopOffset);
}

// The language files' check: one ring line for each missing or damaged file,
// in built-in words (the file that would give the text may be the damaged
// one). The message file is damaged as soon as an alarm the controller
// raises lacks its coded message.
void ReportLanguageFiles(const std::array<LangFileLoad, 2>& loads, int tried) {
  if (tried == 0) return;
  const LangFileLoad& texts = loads[0];
  const std::string textsName = FileName(texts.path);
  if (!texts.opened)
    StartUp_FileMessage(Fmt_Checked("%s missing: parameters have no names or limits, stored values are not checked",
                                    textsName.c_str()), true);
  else if (!texts.whole || texts.texts == 0)
    StartUp_FileMessage(Fmt_Checked("%s: parameters after it have no names or limits", Damaged(texts).c_str()), true);
  const LangFileLoad& messages = loads[1];
  const std::string messagesName = FileName(messages.path);
  const int missing = Alarm_CodesWithoutText();
  if (!messages.opened)
    StartUp_FileMessage(Fmt_Checked("%s missing: no texts; every alarm shows its number and stops the machine",
                                    messagesName.c_str()), true);
  else if (!messages.whole || messages.texts == 0 || missing > 0)
    StartUp_FileMessage(Fmt_Checked("%s: %d of %d alarms show only their number and stop the machine",
                                    Damaged(messages).c_str(), missing, Alarm_KnownCodeCount()), true);
}

// Bytes of a file as printable text: anything outside 0x20..0x7E (and the
// backslash) shown as "\xNN", so random bytes never reach the message
// list raw; cut with "..." where it would pass `room` characters.
std::string Printable(std::string_view bytes, size_t room) {
  std::vector<std::string> pieces;
  size_t whole = 0;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    pieces.push_back(u == '\\' ? std::string("\\\\")
                     : (u < 0x20 || u > 0x7E) ? Fmt_Checked("\\x%02X", static_cast<unsigned>(u))
                                              : std::string(1, c));
    whole += pieces.back().size();
  }
  std::string out;
  const bool cut = whole > room;
  for (const std::string& piece : pieces) {  // an escape is kept whole or left out
    if (cut && out.size() + piece.size() + 3 > room) return out + "...";
    out += piece;
  }
  return out;
}

// The text of an error's coded message, or its number where the message
// file gives none.
std::string ErrorText(int code) {
  const int row = Alarm_FindRow(code);
  const char* text = row >= 0 ? Lang_Text(row) : "";
  return text[0] != '\0' ? std::string(text) : Fmt_Checked("error %d", code);
}

// One ring line for what the library pass found wrong, in built-in words as
// the start-up's other file lines. A file is named once.
std::string LibraryLine(const LibraryProblem& p) {
  constexpr size_t kNameRoom = 40;
  const std::string file = Printable(p.file, kNameRoom);
  const std::string out = file + " left out: ";
  switch (p.fault) {
    case LibraryFault::NotAFile:
      return out + p.text + ", not a file";
    case LibraryFault::PathTooLong:
      return out + Fmt_Checked("its path passes %d characters", PATH_TEXT_SIZE - 1);
    case LibraryFault::Unreadable:
      return out + "cannot be read (" + p.text + ")";
    case LibraryFault::Empty:
      return out + "empty";
    case LibraryFault::Damaged: {
      const std::string head = out + Fmt_Checked("%s (%d), line %d [", ErrorText(p.code).c_str(), p.code, p.line);
      const size_t room = static_cast<size_t>(MSG_TEXT_MAX) > head.size() + 1 ? MSG_TEXT_MAX - head.size() - 1 : 0;
      return head + Printable(p.text, room) + "]";
    }
    case LibraryFault::Unclosed:
      return out + Fmt_Checked("O%d (line %d) has no M99, the file ends inside it", p.number, p.line);
    case LibraryFault::Reopened:
      return out + Fmt_Checked("O%d (line %d) opened again at line %d before its M99", p.number, p.line, p.otherLine);
    case LibraryFault::NoProgram:
      return out + "holds no program";
    case LibraryFault::TooMany:
      return out + Fmt_Checked("its %d programs would pass the library's limit of %d programs", p.number,
                               PROG_LIBRARY_PROGRAM_LIMIT);
    case LibraryFault::Duplicate:
      return Fmt_Checked("O%d of %s line %d not used: %s line %d has it first", p.number, file.c_str(), p.line,
                         Printable(p.other, kNameRoom).c_str(), p.otherLine);
  }
  return out;
}

// One address of network.conf for ifconfig, or a ring line saying why not.
void ConfigureAddress(const char* iface, const char* address) {
  if (!StartUp_IsDottedIpv4(address)) {
    Msg_AppendMarked(0, Fmt_Checked("network.conf: the %s address is no IPv4 address; not set", iface).c_str(),
                     kRingKindAlarm);
    return;
  }
  Shell_Run("ifconfig {} {}", {ShArg(iface), ShArg(address)});
}

// The configuration path is glued to its option, where the template's own
// path mapping does not look: it goes as a mapped argument.
void StartWpaSupplicant() { Shell_Run("wpa_supplicant -Dwext -iwlan0 -c{} -B", {ShPath(WPA_CONF_PATH)}); }

void StartSambaDaemons() {
  Shell_Run("/usr/local/samba/bin/smbd -D");
  Shell_Run("/usr/local/samba/bin/nmbd -D");
}

void LoadRunStartTime() {
  std::vector<uint8_t> bytes;
  if (!ImageSound({HISTORY_START_FILE_PATH, sizeof(uint32_t), 1, true, 0, 0}, "the job's start time is unknown")) return;
  if (!File_ReadAll(HISTORY_START_FILE_PATH, bytes, sizeof(uint32_t)) || bytes.size() < sizeof(uint32_t)) return;
  uint32_t t = 0;
  std::memcpy(&t, bytes.data(), sizeof t);
  gRunStartTime = t;
  Sys_Sync();
}

// The desktop and the kit's defaults for every window made from here on.
void SetUpDesktop() {
  WM_SetCallback(WM_GetDesktopWindow(), App_DesktopProc);
  WM_SetCreateFlags(kCreateFlagsMemDev);
  TEXT_SetDefaultFont(&FontGb24);
  EDIT_SetDefaultFont(&FontGb24);
  FRAMEWIN_SetDefaultFont(&FontGb24);
  WINDOW_SetDefaultBkColor(GUI_BLACK);
}

// The seven screens, hidden; their handles form the screen table.
void CreateScreens() {
  gScreenWindow[SCREEN_MAIN] = MainScr_Create();
  gScreenWindow[SCREEN_FILES] = FileMgr_Create();
  gScreenWindow[SCREEN_PARAMS] = ParamScr_Create();
  gScreenWindow[SCREEN_PORTS] = PortScr_Create();
  gScreenWindow[SCREEN_TRAIL] = TrailScr_Create();
  gScreenWindow[SCREEN_MESSAGES] = MsgScr_Create();
  gScreenWindow[SCREEN_SYSTEM] = SysScr_Create();
  Popup_CreateTextFrame();
  Keypad_Create();
  ParamScr_BuildList();
  PortScr_BuildRows();
}

void SetFileMenuTexts() {
  const auto model = static_cast<uint16_t>(gBoardInfo[3].load());
  const bool laterBoard = model == BoardVariantD || model == BoardVariantE;
  Softkey_SetTextBase(SOFTKEY_MENU_FILES, laterBoard ? SOFTKEY_TEXT_FILES_LATER_BOARD : SOFTKEY_TEXT_FILES);
}

// One machine thread; true when the host refused its real-time policy (it
// runs with default attributes). Thread_Start prints one line for a refusal
// or a failure; a thread that is missing altogether is in the ring as well.
bool StartMachineThread(const char* name, ThreadFn fn, int policy, int priority) {
  if (Thread_Start(name, fn, nullptr, policy, priority, true) != 0) {
    Msg_AppendMarked(0, Fmt_Checked("thread %s could not be started", name).c_str(), kRingKindAlarm);
    return false;
  }
  return Thread_LastStartFellBack();
}

}  // namespace

void StartUp_Hooks() {
  // A write past a file size limit fails (EFBIG, named like a full disk)
  // instead of ending the controller.
  std::signal(SIGXFSZ, SIG_IGN);
  Msg_SetClockHook(App_CopyClockText);
  MachineState_OnModeChange(Screen_ModeChanged);  // the screens hear the manual choices
  // Every outside file that is no regular file is named once, wherever it
  // was met (a run, the editor, an import, a start-up file).
  File_SetRefusalHook(FileOps_NameRefused);
  // A run or move refused while a position is not known says why.
  Position_SetRefusalHook([] { Msg_Append(1, Lang_Text(TEXT_POSITION_UNKNOWN_REFUSED)); });
  RunLog_SetScreenHooks({.historyChanged = [] {
                           if (Softkey_GetMenu() == SOFTKEY_MENU_HISTORY) MainScr_SetSubState(MAIN_SUB_HISTORY);
                         },
                         .programChanged = MainScr_ClearFields});
  Control_SetScreenHooks({.listingChanged = MainScr_ApplyFieldTexts,
                          .drawSegment = SimView_DrawSegment,
                          .nextWorkListProgram = [](char (&path)[WORKLIST_PATH_BUFFER_SIZE]) {
                            return WorkList_Next(path, 1);
                          }});
  // The operator message's box and a program's spindle mode, and the
  // toolpath view of a run and of a preview.
  MacroVar_SetScreenHooks({.messageBox = Popup_RunMessageBox, .spindleModeShown = MainScr_ShowSpindleMode});
  Interp_SetRunScreenHooks({.toolPathReset = SimView_Init});
  Plan_SetScreenHooks({.drawSegment = SimView_DrawSegment});
}

void StartUp_CleanUp() {
  Shell_Run("mkdir -p /local");  // silent when it exists
  Sync();
  Shell_Run("rm -f -- /mnt/nand1-1/*bak");
  Sync();
  Shell_Run("rm -f -- /mnt/nand1-1/program_start.nc");
  Sync();
  // A writer killed between its temporary file and the rename leaves the
  // temporary file ("..nc.pos" files of a run, the setting files): only
  // those, by their own name, are removed.
  for (const char* dir : {"/mnt/nand1-1", "/local", "/etc", "/share"}) File_RemoveLeftovers(dir);
}

void StartUp_Card() {
  Card_Open();
  Card_ReadBoardInfo();
}

void StartUp_FileMessage(const std::string& text, bool alarm) {
  std::string line = text;
  if (line.size() > static_cast<size_t>(MSG_TEXT_MAX)) line.resize(MSG_TEXT_MAX);  // the ring drops longer lines
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
  Msg_AppendMarked(0, line.c_str(), alarm ? kRingKindAlarm : 0);
}

std::string StartUp_ImageDamage(const StoredImage& image) {
  std::vector<uint8_t> bytes;
  const size_t whole = image.recordSize * image.maxRecords;
  if (!File_Exists(image.path)) return {};  // a new machine has none yet
  if (!File_ReadAll(image.path, bytes, whole + 1)) return "cannot be read";
  const size_t n = bytes.size();
  const bool sizeOk = image.exactSize ? n == whole : n > 0 && n <= whole && n % image.recordSize == 0;
  if (!sizeOk) {
    if (bytes.size() > whole) return Fmt_Checked("more than %d bytes", static_cast<int>(whole));
    return Fmt_Checked("%d bytes, not %d", static_cast<int>(n), static_cast<int>(whole));
  }
  for (size_t r = 0; image.textSize > 0 && r < n / image.recordSize; ++r) {
    const uint8_t* text = bytes.data() + r * image.recordSize + image.textOffset;
    size_t k = 0;
    while (k < image.textSize && text[k] >= 0x20 && text[k] != 0x7F) ++k;
    if (k == image.textSize || text[k] != 0) return Fmt_Checked("record %d holds no text", static_cast<int>(r + 1));
  }
  return {};
}

void StartUp_Parameters() {
  Param_LoadSettingFile();
  std::array<LangFileLoad, 2> loads{};
  const int tried = Lang_LoadStartupFiles(&loads);
  ReportLanguageFiles(loads, tried);
}

void StartUp_SystemFiles() {
  Shell_Run("/bin/cp /mnt/nand1-1/smb.conf  /usr/local/samba/lib/smb.conf");
  Sync();
  Shell_Run("/bin/cp /mnt/nand1-1/rcS  /etc/init.d/rcS");
  Sync();
}

bool StartUp_IsDottedIpv4(std::string_view a) {
  int parts = 0;
  size_t i = 0;
  for (;;) {
    size_t digits = 0;
    int value = 0;
    while (i < a.size() && a[i] >= '0' && a[i] <= '9' && digits <= 3) {
      value = value * 10 + (a[i] - '0');
      ++i;
      ++digits;
    }
    if (digits == 0 || digits > 3 || value > 255) return false;
    ++parts;
    if (i == a.size()) return parts == 4;
    if (a[i] != '.' || parts == 4) return false;
    ++i;
  }
}

void StartUp_Network() {
  SysScr_LoadNetworkConf();
  switch (Param_Int(PARAM_NET_MODE)) {
    case 1:
      Shell_Run("udhcpc -b -i eth0 -R");
      StartWpaSupplicant();
      Shell_Run("udhcpc -b -i wlan0 -R");
      StartSambaDaemons();
      break;
    case 2:
      Shell_Run("ifconfig wlan0 up");
      StartWpaSupplicant();
      ConfigureAddress("wlan0", SysScr_NetConf().wlanAddr);
      Shell_Run("ifconfig eth0 up");
      ConfigureAddress("eth0", SysScr_NetConf().ethAddr);
      StartSambaDaemons();
      break;
    default:
      break;
  }
}

namespace {
void ReportLibraryProblem(const LibraryProblem& p) { StartUp_FileMessage(LibraryLine(p), true); }
}  // namespace

void StartUp_ServiceValues() {
  std::vector<LibraryProblem> problems;
  GcProg_IndexLibraries(&problems);
  for (const LibraryProblem& p : problems) ReportLibraryProblem(p);
  // A library file changed later is indexed again at a run's start, and
  // named in the same words.
  GcProg_SetLibraryReport(ReportLibraryProblem);
  Param_Set(PARAM_SERVICE_CODE, Build_ServiceCode());  // no setting file holds it
  Param_Set(PARAM_TOOLPATH_VIEW, 0.0);
}

void StartUp_LoadHistory() {
  std::vector<uint8_t> bytes;
  const bool read = ImageSound({HISTORY_FILE_PATH, sizeof(HistoryRecord), HISTORY_SIZE, true,
                                offsetof(HistoryRecord, name), HISTORY_NAME_SIZE},
                               "the history starts empty") &&
                    File_ReadAll(HISTORY_FILE_PATH, bytes, sizeof(HistoryTable));
  {
    std::lock_guard lock(gHistoryMutex);
    gHistory = HistoryTable{};
    if (read) std::memcpy(gHistory.data(), bytes.data(), std::min(bytes.size(), sizeof(HistoryTable)));
  }
  gHistoryNewest = read ? History_NewestIndex() : -1;
  if (read) Sys_Sync();
  LoadRunStartTime();
}

void StartUp_OperatorFiles() {
  // A damaged file is not loaded: its lines start empty (as on a new
  // machine) and the next save writes it anew.
  if (ImageSound({MDI_BLOCK_FILE, MDI_LINE_SIZE, MDI_LINE_COUNT, false, 0, MDI_LINE_SIZE}, "the MDI lines start empty"))
    MainScr_LoadMdiBlocks();
  StartUp_LoadHistory();
  if (ImageSound({WORKLIST_FILE, sizeof(WorkListRow), WORKLIST_ROWS, false, offsetof(WorkListRow, path),
                  WORKLIST_PATH_SIZE},
                 "the work list starts empty"))
    WorkList_LoadCurrent();
  // Missing: parameters 300..344 zero and the file written whole (temp file,
  // then rename), so a crash never leaves a short file.
  Param_LoadCoordinateFile();
  // The language texts are in: damaged stored values get their messages.
  Param_CheckLimits();
}

void StartUp_AxesAndOffsets() {
  for (auto& e : gAxisEnabled) e = 1;
  Offsets_SelectToolOffsets();
}

void StartUp_RunTimeDefaults() {
  // The message screen keeps its two row buffers for the whole run. The
  // ring starts empty with the process and is not cleared here: lines of
  // earlier steps (a skipped network address, damaged parameter files)
  // would be lost.
  gOutputCount = kOutputsShown;
  gInputCount = kInputsShown;
  gSpindleOverride = 100;
  gJogStepIndex = 1;
  gJogCustomStep = 0.01f;
  gFeedOverride = 100;
  gRapidOverride = 100;
  Alarm_Reset();
  gJogSpeedSelect = 0;
  gAccessLevel = -1;
  gExecToolLenMode = kToolLenCancel;
  gExecToolLenNumber = 0;
  RunLog_Timer(2);
  SysVar_Set(kSysVar1508, 1.0);
  SysVar_Set(kSysVar1514, 0.0);
  const bool driverPanel = gPanelType.load() == PANEL_TYPE_DRIVER_KEYS;
  if (driverPanel) gInputCount = kInputsShownDriverPanel;
  gKeypadPresent = driverPanel ? 1 : 0;
  for (int k = 0; k < kUserKeyCount; ++k)
    SysVar_Set(kSysVarUserLedFirst + k, Io_LedForCode(kStatusUserKeyFirst + k));
  gSerialLineReady = 0;
  gPostedKey.flag = 0;
  MainScr_ClearQuickSlots();
  for (int a = 0; a < gAxisCount.load() && a < AXIS_MAX; ++a) SysVar_Set(SYSVAR_AXIS_REFERENCED + a, 0.0);
  for (int n = kSysVarClearFirst; n <= kSysVarClearLast; ++n) SysVar_Set(n, 0.0);
  FileMgr_SetLocalRoot("/local");
  FileMgr_SetShareRoot("/share");
  gLineCount = 0;
  gStreamGo = 0;
  gInputMode = Param_Int(PARAM_INPUT_MODE);
  for (auto& w : gStatusBits) w = 0;
  for (auto& w : gStatusLedBits) w = 0;
}

void StartUp_CardOutputs() {
  Card_ApplyParameters();
  Io_SetFuncOutput(TRIPLE_READY, 1);
  // The key matrix state is reset before the kit starts the key thread that
  // scans it (step 20), not after as the steps' numbers would have it: the
  // reset and the thread's first scans would write it at the same time.
  Card_InitKeyScan();
}

void StartUp_Kit() {
  KitPort_Register();
  GUI_SetDisplayDriver(&gLcdDriver);  // GUI_Init opens the framebuffer through it
  GUI_Init();
}

void StartUp_Logo() {
  // The host has no logo: only a file that is there but no picture is told.
  std::vector<uint8_t> head;
  if (File_Exists(kLogo) && (!File_ReadAll(kLogo, head, 2) || head.size() < 2 || head[0] != 'B' || head[1] != 'M'))
    StartUp_FileMessage("logo.bmp damaged (no BMP picture): no start-up picture", false);
  else
    Bmp_ShowFile(kLogo, 0, 0);
  const double seconds = Param_Get(PARAM_LOGO_SECONDS);
  // A NaN compares false both ways: it becomes 1 as well.
  if (!(seconds >= 0.0) || Conv_TruncI32(seconds) > kLogoMaxSeconds) Param_Set(PARAM_LOGO_SECONDS, 1.0);
  GUI_X_Delay(Conv_TruncI32(Param_Get(PARAM_LOGO_SECONDS) * kDelayUnitsPerSecond));
}

void StartUp_Peripherals() {
  Serial_OpenSP0();
  Serial_OpenSP1();
  if (Eeprom_Open() < 0)
    StartUp_FileMessage(
        "EEPROM cannot be opened: no power-fail save, no breakpoint of a power cut, counters and passwords not kept",
        true);
  Io_LedTest();
  Param_Set(PARAM_AXIS_RUN_LOCK, 0.0);
  CodeReader_SetTextHook(Popup_SetText);  // a scanned code goes into the text input
}

void StartUp_Interface() {
  SetUpDesktop();
  StatusBar_Create();
  Softkey_CreateBar();
  CreateScreens();
  SetFileMenuTexts();
  App_NameShownScreen(-1);
  App_ShowScreen(SCREEN_MAIN);
  gSoftkeyMenu = -1;
  Softkey_SetMenu(SOFTKEY_MENU_SCREENS, 0);
  SimView_Init();
  MainScr_AxisRows();
  MainScr_ShowSpindleMode(Param_Int(PARAM_SPINDLE_MODE));
  // The choice list's buttons and the pop-up edits go above the screens,
  // whose windows they look up.
  Popup_CreateWidgets();
}

void StartUp_Scheduling() {
  // 1: not asked for (a development host's choice), nothing was refused.
  if (Thread_SetProcessScheduling(SCHED_RR, 60) < 0)
    Msg_AppendMarked(0, "real-time scheduling refused: the main thread runs at default priority", kRingKindAlarm);
}

void StartUp_ClearDisplay() {
  GUI_SetColor(GUI_BLACK);
  GUI_FillRect(0, 0, kDisplayWidth, kDisplayHeight);
}

void StartUp_MachineThreads() {
  SegQueue_Init();  // the node pool, before any thread that queues or streams nodes
  int refused = 0;
  refused += StartMachineThread("control", Status_ControlLoop, SCHED_FIFO, 90);
  refused += StartMachineThread("eeprom", Eeprom_SaverThread, SCHED_FIFO, 20);
  refused += StartMachineThread("stream", Stream_Thread, SCHED_RR, 80);
  refused += StartMachineThread("run", Interp_RunThread, SCHED_RR, 60);
  refused += StartMachineThread("jog", Jog_WorkerThread, SCHED_RR, 60);
  if (Param_Int(PARAM_SERIAL_LINES) != 0)
    refused += StartMachineThread("serial_rx", Serial_LineReceiverThread, SCHED_RR, 40);
  if (refused > 0)
    Msg_AppendMarked(0, Fmt_Checked("real-time scheduling refused: %d machine threads run at default priority", refused).c_str(),
                     kRingKindAlarm);
}

void StartUp_MachineReady() {
  Jog_CoupleAxes();
  Card_ApplyParameters();
  gPassFlag = 1;
  gStartLine = 0;
  RunOwner_Event(RunEvent::CutOff);  // the EEPROM keeps what a resume of it needs
  Eeprom_LoadAtStart();
  Status_Poll();
  Card_WrapRotaryAxes();
  Usb_Poll();
}

void StartUp_Log() {
  const uint32_t secs = gOperatingSeconds.load();
  const int h = static_cast<int>(secs / 3600);
  const int m = static_cast<int>(secs / 60 % 60);
  const int s = static_cast<int>(secs % 60);
  Msg_Append(0, Fmt_Checked("%s%d,%s%02d:%02d:%02d", Lang_Text(TEXT_POWER_FAILS),
                            static_cast<int>(gPowerFailCount.load()), Lang_Text(TEXT_OPERATING_TIME), h, m, s)
                    .c_str());
  for (int slot = kBreakSlotFirst; slot <= kBreakSlotLast; ++slot) {
    char path[PATH_TEXT_SIZE] = {};
    int32_t line = 0;
    const std::string file = Break_FilePath(slot);
    if (!ImageSound({file.c_str(), BREAK_FILE_SIZE, 1, true, BREAK_RECORD_SIZE, BREAK_PATH_FIELD_SIZE},
                    "its breakpoint is not listed"))
      continue;
    if (Break_ReadRecord(slot, path, line) != 1) continue;
    // Text 102 comes from a language file: the checked formatter prints a
    // template that does not fit these arguments literally.
    Msg_Append(0, Fmt_Checked(Lang_Text(TEXT_BREAK_SLOT_LINE), slot - 1, path, static_cast<int>(line), h, m, s).c_str());
  }
}

void StartUp_Positions() {
  gSpindleStateText = SPINDLE_TEXT_M5;
  gSpindleText.Set("M5");
  Status_Poll();
  for (int a = 0; a < gAxisCount.load() && a < AXIS_MAX; ++a)
    if (std::fabs(Param_Get(PARAM_MACHINE_POS + a)) > kWildPosition) Io_PresetAxisUnits(a, 0.0);
  SysVar_Set(kSysVar1993, 0.0);
}

void StartUp_RunStartProgram() {
  if (!File_IsRegular(kStartProgram)) return;
  SysVar_Set(kSysVarStartAnswer, 0.0);
  if (Param_Int(PARAM_START_NO_ASK) == 0 && Param_Int(PARAM_AXIS_RUN_LOCK) == 0 &&
      Popup_MessageBox(TEXT_START_PROGRAM_ASK, 1) == 0)
    SysVar_Set(kSysVarStartAnswer, 1.0);
  RunLog_RunAuxFile(kStartProgram);  // path, coupling and gAuxRun first, the request last
}

void App_StartUp() {
  StartUp_Hooks();            // 0
  StartUp_CleanUp();          // 1
  StartUp_Card();             // 2
  StartUp_Parameters();       // 3, 4
  StartUp_SystemFiles();      // 5
  StartUp_Network();          // 6, 7
  StartUp_ServiceValues();    // 8, 9
  StartUp_OperatorFiles();    // 10-14
  StartUp_AxesAndOffsets();   // 15, 16
  StartUp_RunTimeDefaults();  // 17, 18
  StartUp_CardOutputs();      // 19, and 23's key scan reset
  StartUp_Kit();              // 20
  StartUp_Logo();             // 21
  StartUp_Peripherals();      // 22, 23
  StartUp_Interface();        // 24-32
  StartUp_Scheduling();       // 33
  StartUp_ClearDisplay();     // 34
  StartUp_MachineThreads();   // 35
  StartUp_MachineReady();     // 36, 37
  StartUp_Log();              // 38
  StartUp_Positions();        // 39
  StartUp_RunStartProgram();  // 40
  MainLoop_Reset();           // 41: the loop starts at pass 0
  // The status outputs start with it, on the control loop: a box on the GUI
  // thread leaves them going.
  MachineState_StartStatus(Clock_MonoUs());
}

void App_Main() {
  App_StartUp();
  for (;;) MainLoop_Pass();  // each pass ends with one kit run and 40 ms
}
