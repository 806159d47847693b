// Shell helper (see shell.h): quoting, template rendering, host recording.
#include "platform/shell.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>
#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/paths.h"
#include "platform/threads.h"

namespace {

constexpr std::string_view kMachineCommands[] = {
    "ifconfig", "udhcpc", "wpa_supplicant", "wpa_passphrase", "iwlist", "iwconfig", "hwclock",
    "mount",    "umount", "smbd",           "nmbd",           "killall", "route",   "date",
    "reboot",   "ip",     "insmod",         "rmmod",          "halt",    "poweroff"};

constexpr std::string_view kTargetRoots[] = {"/mnt/", "/local", "/share", "/udisk", "/etc/", "/dev/",
                                             "/pid",  "/proc/", "/sys/",  "/tmp/",  "/var/", "/usr/"};

std::mutex gScriptMutex;
std::mutex gTraceMutex;
bool gTraceOn = false;            // guarded by gTraceMutex
std::vector<std::string> gTrace;  // guarded by gTraceMutex

void TraceCommand(const std::string& rendered) {
  std::lock_guard lock(gTraceMutex);
  if (gTraceOn) gTrace.push_back(rendered);
}
std::map<std::string, std::string, std::less<>> gScripts;
std::map<std::string, int, std::less<>> gStatuses;  // guarded by gScriptMutex
std::atomic<long> gSyncCount{0};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Maps literal target paths of the fixed template text. A token may start
// after a space or a redirection sign ("ps >/pid").
std::string MapTemplatePaths(std::string_view tmpl) {
  if (Path_Root().empty()) return std::string(tmpl);
  std::string out;
  size_t i = 0;
  while (i < tmpl.size()) {
    bool tokenStart = (i == 0) || IsSpace(tmpl[i - 1]) || tmpl[i - 1] == '>' || tmpl[i - 1] == '<' ||
                      tmpl[i - 1] == '=';
    if (tokenStart && tmpl[i] == '/') {
      for (std::string_view root : kTargetRoots) {
        if (tmpl.substr(i, root.size()) == root) {
          // Quoted like an argument: a root with ';', quotes or spaces stays
          // one word, and the unquoted rest keeps its globs.
          out += Shell_Quote(Path_Root());
          break;
        }
      }
    }
    out += tmpl[i];
    ++i;
  }
  return out;
}

// First words of each stage of the template, split at |, ;, &&, ||, &.
std::vector<std::string> StageHeads(std::string_view tmpl, std::vector<size_t>* pipeStarts) {
  std::vector<std::string> heads;
  size_t i = 0;
  bool atStart = true;
  while (i < tmpl.size()) {
    char c = tmpl[i];
    if (c == '|' || c == ';' || c == '&') {
      if (c == '|' && pipeStarts && (i + 1 >= tmpl.size() || tmpl[i + 1] != '|')) pipeStarts->push_back(i);
      atStart = true;
      ++i;
      continue;
    }
    if (atStart && !IsSpace(c)) {
      size_t j = i;
      while (j < tmpl.size() && !IsSpace(tmpl[j]) && tmpl[j] != '|' && tmpl[j] != ';' && tmpl[j] != '&') ++j;
      std::string word(tmpl.substr(i, j - i));
      // A path to a program counts by its base name.
      if (auto slash = word.rfind('/'); slash != std::string::npos) word = word.substr(slash + 1);
      heads.push_back(word);
      atStart = false;
      i = j;
      continue;
    }
    ++i;
  }
  return heads;
}

// A path argument as a shell word: mapped, and a relative one that starts
// with '-' gets "./" so that no command takes it for an option.
std::string PathWord(const std::string& targetPath) {
  std::string mapped = Path_Map(targetPath);
  if (!mapped.empty() && mapped.front() == '-') mapped.insert(0, "./");
  return mapped;
}

// The entry of the longest registered prefix of the rendered command.
template <class T>
T LongestPrefix(const std::map<std::string, T, std::less<>>& table, const std::string& rendered, T none) {
  std::lock_guard lock(gScriptMutex);
  const T* best = nullptr;
  size_t bestLen = 0;
  for (const auto& [prefix, value] : table) {
    if (rendered.compare(0, prefix.size(), prefix) == 0 && prefix.size() >= bestLen) {
      best = &value;
      bestLen = prefix.size();
    }
  }
  return best ? *best : none;
}

std::string ScriptFor(const std::string& rendered) { return LongestPrefix(gScripts, rendered, std::string()); }
[[maybe_unused]] int StatusFor(const std::string& rendered) { return LongestPrefix(gStatuses, rendered, 0); }

extern "C" char** environ;

// Runs "/bin/sh -c cmd" with input on its standard input and its standard
// output collected. The input is small (a pass phrase), so it is written
// whole before the output is read.
[[maybe_unused]] int RunRealWithInput(const std::string& cmd, std::string_view input, std::string& out, size_t maxBytes) {
  std::fflush(stdout);
  int toChild[2];
  int fromChild[2];
  if (pipe2(toChild, O_CLOEXEC) != 0) return -1;
  if (pipe2(fromChild, O_CLOEXEC) != 0) {
    close(toChild[0]);
    close(toChild[1]);
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
  const char* argv[] = {"/bin/sh", "-c", cmd.c_str(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, "/bin/sh", &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(toChild[0]);
  close(fromChild[1]);
  if (spawned != 0) {
    close(toChild[1]);
    close(fromChild[0]);
    return -1;
  }
  size_t done = 0;
  while (done < input.size()) {
    const ssize_t n = write(toChild[1], input.data() + done, input.size() - done);
    if (n <= 0) break;  // the command ended without reading it all
    done += static_cast<size_t>(n);
  }
  close(toChild[1]);
  char buf[512];
  ssize_t n;
  while ((n = read(fromChild[0], buf, sizeof buf)) > 0) {
    if (out.size() < maxBytes) out.append(buf, std::min(static_cast<size_t>(n), maxBytes - out.size()));
  }
  close(fromChild[0]);
  int st = 0;
  if (waitpid(pid, &st, 0) != pid) return -1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

void LogCommand(const std::string& rendered) {
  std::FILE* f = std::fopen(Shell_LogPath().c_str(), "a");
  if (!f) return;
  std::fprintf(f, "%s\n", rendered.c_str());
  std::fclose(f);
}

int RunReal(const std::string& cmd, std::string* out, size_t maxBytes) {
  std::fflush(stdout);
  if (!out) {
    int st = std::system(cmd.c_str());
    if (st == -1) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  }
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return -1;
  char buf[512];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) {
    if (out->size() < maxBytes) out->append(buf, std::min(n, maxBytes - out->size()));
  }
  int st = pclose(p);
  if (st == -1) return -1;
  return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// Host execution: record machine commands, run the rest for real.
int Execute(std::string_view tmpl, std::initializer_list<ShellArg> args, std::string* out, size_t maxBytes,
            const std::string_view* input = nullptr) {
  std::string rendered = Shell_Render(tmpl, args);
  TraceCommand(rendered);
#ifdef CNC_TARGET_BOARD
  if (input != nullptr) return RunRealWithInput(rendered, *input, *out, maxBytes);
  return RunReal(rendered, out, maxBytes);
#else
  if (tmpl == "sync") {
    Sys_Sync();
    return 0;
  }
  std::vector<size_t> pipes;
  std::vector<std::string> heads = StageHeads(tmpl, &pipes);
  size_t machineStages = 0;
  bool firstIsMachine = !heads.empty() && Shell_IsMachineCommand(heads.front());
  for (const auto& h : heads)
    if (Shell_IsMachineCommand(h)) ++machineStages;
  if (machineStages == 0) {
    if (input != nullptr) return RunRealWithInput(rendered, *input, *out, maxBytes);
    return RunReal(rendered, out, maxBytes);
  }
  LogCommand(rendered);  // never the input
  std::string scripted = ScriptFor(rendered);
  if (machineStages == 1 && firstIsMachine && !pipes.empty() && out) {
    // Feed the scripted text through the real later stages (grep, cut, ...).
    std::string rest = Shell_Render(tmpl.substr(pipes.front()), {});
    // Later stages take no arguments in our templates; args belong to stage 1.
    std::string cmd = "printf '%s' " + Shell_Quote(scripted) + " " + rest;
    return RunReal(cmd, out, maxBytes);
  }
  if (out) *out = scripted.substr(0, maxBytes);
  return StatusFor(rendered);
#endif
}

}  // namespace

std::string Shell_Quote(std::string_view v) {
  std::string q = "'";
  for (char c : v) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  q += '\'';
  return q;
}

std::string Shell_Render(std::string_view tmpl, std::initializer_list<ShellArg> args) {
  std::string mapped = MapTemplatePaths(tmpl);
  std::string out;
  auto it = args.begin();
  for (size_t i = 0; i < mapped.size(); ++i) {
    if (mapped[i] == '{' && i + 1 < mapped.size() && mapped[i + 1] == '}') {
      if (it != args.end()) {
        out += Shell_Quote(it->isPath ? PathWord(it->value) : it->value);
        ++it;
      } else {
        out += "''";
      }
      ++i;
      continue;
    }
    out += mapped[i];
  }
  return out;
}

int Shell_Run(std::string_view tmpl, std::initializer_list<ShellArg> args) {
  return Execute(tmpl, args, nullptr, 0);
}

int Shell_Read(std::string_view tmpl, std::initializer_list<ShellArg> args, std::string& out, size_t maxBytes) {
  out.clear();
  return Execute(tmpl, args, &out, maxBytes);
}

int Shell_ReadInput(std::string_view tmpl, std::initializer_list<ShellArg> args, std::string_view input,
                    std::string& out, size_t maxBytes) {
  out.clear();
  return Execute(tmpl, args, &out, maxBytes, &input);
}

int Shell_RunLine(std::string_view line) {
  const std::string rendered = Shell_Render("sh -c {}", {ShArg(line)});
#ifdef CNC_TARGET_BOARD
  return RunReal(rendered, nullptr, 0);
#else
  LogCommand(rendered);
  return StatusFor(rendered);
#endif
}

bool Shell_IsMachineCommand(std::string_view word) {
  for (std::string_view m : kMachineCommands)
    if (word == m) return true;
  return false;
}

void Shell_SetScriptedOutput(std::string_view commandPrefix, std::string output) {
  std::lock_guard lock(gScriptMutex);
  gScripts[std::string(commandPrefix)] = std::move(output);
}

void Shell_SetScriptedStatus(std::string_view commandPrefix, int status) {
  std::lock_guard lock(gScriptMutex);
  gStatuses[std::string(commandPrefix)] = status;
}

void Shell_ClearScriptedOutputs() {
  std::lock_guard lock(gScriptMutex);
  gScripts.clear();
  gStatuses.clear();
}

std::string Shell_LogPath() { return Path_Map("/tmp/shell.log"); }

void Shell_SetTrace(bool on) {
  std::lock_guard lock(gTraceMutex);
  gTraceOn = on;
  if (on) gTrace.clear();
}

std::vector<std::string> Shell_Trace() {
  std::lock_guard lock(gTraceMutex);
  return gTrace;
}

namespace {

constexpr size_t kSyncThreadsKept = 32;
constexpr const char* kFlushThreadName = "flush";
// The flush thread never ends and may record a call while the process exits:
// these are never destroyed, so static destruction cannot free them under it.
std::mutex& gSyncThreadsMutex = *new std::mutex;
std::vector<std::string>& gSyncThreads = *new std::vector<std::string>;        // guarded by gSyncThreadsMutex
std::vector<std::string>& gGlobalSyncThreads = *new std::vector<std::string>;  // guarded by gSyncThreadsMutex
constexpr size_t kSyncedFilesKept = 64;
std::vector<SyncedFile>& gSyncedFiles = *new std::vector<SyncedFile>;  // guarded by gSyncThreadsMutex

void RememberSyncedFile(int fd) {
  struct stat st{};
  if (::fstat(fd, &st) != 0) return;
  std::lock_guard lock(gSyncThreadsMutex);
  if (gSyncedFiles.size() >= kSyncedFilesKept) gSyncedFiles.erase(gSyncedFiles.begin());
  gSyncedFiles.push_back({static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)});
}

void Remember(std::vector<std::string>& names, const char* name) {
  if (names.size() >= kSyncThreadsKept) return;
  if (std::find(names.begin(), names.end(), name) == names.end()) names.emplace_back(name);
}

void RecordSyncCaller(bool global) {
  gSyncCount.fetch_add(1, std::memory_order_relaxed);
  char name[32] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) name[0] = '\0';
  std::lock_guard lock(gSyncThreadsMutex);
  Remember(gSyncThreads, name);
  if (global) Remember(gGlobalSyncThreads, name);
}

void GlobalSync() {
#ifdef CNC_TARGET_BOARD
  ::sync();
#endif
  RecordSyncCaller(true);
}

// The flush thread: the global syncs that real-time threads ask for. Several
// requests before it wakes are one sync, which flushes all of them. Atomics
// only: a condition variable destroyed at exit under the waiting thread would
// hang the exit.
std::atomic<uint32_t> gFlushAsked{0};  // requests so far
std::mutex gFlushStartMutex;
bool gFlushStarted = false;  // guarded by gFlushStartMutex
bool gFlushFailed = false;   // guarded by gFlushStartMutex

void* FlushThread(void*) {
  pthread_setname_np(pthread_self(), kFlushThreadName);
  uint32_t done = 0;
  for (;;) {
    gFlushAsked.wait(done);
    done = gFlushAsked.load();
    GlobalSync();
  }
  return nullptr;
}

// Explicit SCHED_OTHER: a new thread would otherwise inherit the policy of
// the real-time thread that starts it.
bool StartFlushThread() {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
  pthread_attr_setschedpolicy(&attr, SCHED_OTHER);
  sched_param sp{};
  sp.sched_priority = 0;
  pthread_attr_setschedparam(&attr, &sp);
  pthread_t id{};
  const int rc = pthread_create(&id, &attr, FlushThread, nullptr);
  pthread_attr_destroy(&attr);
  if (rc != 0) std::printf("sync: the flush thread cannot be created (%s); real-time threads do without\n", std::strerror(rc));
  return rc == 0;
}

// Real-time thread: no wait for the flush. The first call starts the flush
// thread (a short lock and one allocation for its stack).
void HandSyncToFlushThread() {
  {
    std::lock_guard lock(gFlushStartMutex);
    if (!gFlushStarted && !gFlushFailed) {
      gFlushStarted = StartFlushThread();
      gFlushFailed = !gFlushStarted;
    }
    if (!gFlushStarted) return;  // the writers' own fsyncs still hold
  }
  gFlushAsked.fetch_add(1);
  gFlushAsked.notify_one();
}

}  // namespace

void Sys_Sync() {
  if (tThreadStartedRealtime) {
    HandSyncToFlushThread();
    return;
  }
  GlobalSync();
}

int Sys_SyncFd(int fd) {
  RecordSyncCaller(false);
  RememberSyncedFile(fd);
  return ::fsync(fd) == 0 ? 0 : -1;
}

std::vector<std::string> Sys_SyncThreadNames() {
  std::lock_guard lock(gSyncThreadsMutex);
  return gSyncThreads;
}

std::vector<std::string> Sys_GlobalSyncThreadNames() {
  std::lock_guard lock(gSyncThreadsMutex);
  return gGlobalSyncThreads;
}

std::vector<SyncedFile> Sys_SyncedFiles() {
  std::lock_guard lock(gSyncThreadsMutex);
  return gSyncedFiles;
}

long Sys_SyncCount() { return gSyncCount.load(std::memory_order_relaxed); }
