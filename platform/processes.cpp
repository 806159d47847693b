// Host process list and controller start (see processes.h).
#include "platform/processes.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/paths.h"
#include "platform/shell.h"

namespace {

bool UnderSandbox(const std::string& folder) {
  const std::string& root = Path_Root();
  if (root.empty()) return false;
  return folder == root || (folder.size() > root.size() && folder.compare(0, root.size(), root) == 0 &&
                            folder[root.size()] == '/');
}

std::string ReadLink(const std::string& path) {
  char buf[4096];
  const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
  return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The command line with its arguments separated by blanks, as `ps` shows it;
// a process without one (a kernel thread) shows its name in brackets.
std::string CommandText(const std::string& dir) {
  std::string cmd = ReadFile(dir + "/cmdline");
  while (!cmd.empty() && cmd.back() == '\0') cmd.pop_back();
  for (char& c : cmd)
    if (c == '\0' || c == '\n') c = ' ';
  if (!cmd.empty()) return cmd;
  std::string comm = ReadFile(dir + "/comm");
  while (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return "[" + comm + "]";
}

// State letter and virtual size (KiB) from /proc/<pid>/stat.
void StatFields(const std::string& dir, char& state, unsigned long& vszKiB) {
  state = '?';
  vszKiB = 0;
  const std::string stat = ReadFile(dir + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos || close + 2 >= stat.size()) return;
  state = stat[close + 2];
  // Fields after the state: ppid ... vsize is field 23 (the 21st after it).
  size_t pos = close + 3;
  for (int field = 0; field < 20 && pos != std::string::npos; ++field) pos = stat.find(' ', pos + 1);
  if (pos != std::string::npos) vszKiB = std::strtoul(stat.c_str() + pos + 1, nullptr, 10) / 1024;
}

std::string UserName(uid_t uid) {
  passwd pw{};
  passwd* found = nullptr;
  char buf[1024];
  if (::getpwuid_r(uid, &pw, buf, sizeof buf, &found) == 0 && found) return found->pw_name;
  return std::to_string(uid);
}

// "  PID USER       VSZ STAT COMMAND": 5 + 1 + 8 + 1 + 5 + 1 + 4 + 1 = 26
// bytes before the command, as on the board.
std::string ListingLine(int pid, const std::string& user, unsigned long vszKiB, char state, const std::string& cmd) {
  const std::string vsz = vszKiB < 100000 ? std::to_string(vszKiB) : std::to_string(vszKiB / 1024) + "m";
  char head[64];
  std::snprintf(head, sizeof head, "%5d %-8.8s %5.5s %-4c ", pid % 100000, user.c_str(), vsz.c_str(), state);
  return head + cmd + "\n";
}

}  // namespace

bool Process_WriteList(std::string_view targetPath) {
  std::string text = "  PID USER       VSZ STAT COMMAND\n";
  if (DIR* proc = ::opendir("/proc")) {
    while (dirent* e = ::readdir(proc)) {
      char* end = nullptr;
      const long pid = std::strtol(e->d_name, &end, 10);
      if (pid <= 0 || !end || *end != '\0') continue;
      const std::string dir = std::string("/proc/") + e->d_name;
      if (!UnderSandbox(ReadLink(dir + "/cwd"))) continue;
      struct stat st {};
      if (::stat(dir.c_str(), &st) != 0) continue;
      char state;
      unsigned long vsz;
      StatFields(dir, state, vsz);
      text += ListingLine(static_cast<int>(pid), UserName(st.st_uid), vsz, state, CommandText(dir));
    }
    ::closedir(proc);
  }
  std::FILE* f = std::fopen(Path_Map(targetPath).c_str(), "w");
  if (!f) return false;
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  return std::fclose(f) == 0 && ok;
}

int Process_RunController() {
  // The sandbox goes as an option after the board's "./parse.out", so the
  // command text still starts with it at the column the list is searched at.
  return Shell_Run("cd /mnt/nand1-1/ && ./parse.out --sandbox {}", {ShArg(Path_Root())});
}
