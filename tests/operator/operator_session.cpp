// The operator scenarios' session (see operator_session.h).
#include "tests/operator/operator_session.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

#include "platform/kit/kit_font.h"
#include "platform/sim_panel_channel.h"
#include "tools/fbview/keys.h"
#include "tools/fbview/panel.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr auto kPoll = 20ms;
// A key is held long enough for the key thread (80 ms periods) to take its
// press on its own; Key then waits until the controller has read the
// release, which the key thread does only once the GUI thread has taken
// the press. The gap after that leaves the GUI thread its pass for the
// release and for what the press asked of a screen, before a panel key
// (which the key thread maps at once) may follow.
constexpr auto kKeyHold = 100ms;
constexpr auto kKeyGap = 150ms;    // after a release was read, before the next key
constexpr auto kPanelHold = 250ms;  // the matrix is scanned every 80 ms
constexpr int kFbWidth = 1024, kFbHeight = 600;
// The status bar's title field: the screen shown (as operator_screen.h has it).
constexpr ScreenRect kTitleField{522, 0, 158, 44};

template <class Pred>
bool WaitFor(std::chrono::milliseconds limit, Pred pred) {
  const auto end = Clock::now() + limit;
  for (;;) {
    if (pred()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(kPoll);
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs bash with the sandbox functions of ./run sourced: the same steps.
int RunSandboxShell(const std::string& script, const std::vector<std::string>& args, const std::string& out) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) ::dup2(fd, 1), ::dup2(fd, 2);
    std::vector<std::string> all = {"bash", "-c",
                                    "source \"$0\" && " + script, std::string(CNC_SOURCE_DIR) + "/tools/run_sandbox.sh"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execvp("bash", argv.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool Alive(pid_t pid) { return pid > 0 && ::kill(pid, 0) == 0; }

// SIGTERM, up to 5 s for the end, then SIGKILL; reaps a child of ours.
void StopPid(pid_t pid, bool child) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  const bool ended = WaitFor(5s, [&] {
    if (child) return ::waitpid(pid, nullptr, WNOHANG) == pid;
    return !Alive(pid);
  });
  if (!ended) {
    ::kill(pid, SIGKILL);
    if (child) ::waitpid(pid, nullptr, 0);
  }
}

// The pid in the controller's lock file while a process holds the lock.
pid_t LockHolder(const std::string& root) {
  const std::string lock = root + "/parse.lock";
  const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
  ::close(fd);
  if (!held) return -1;
  const long pid = std::atol(ReadFile(lock).c_str());
  return pid > 0 ? static_cast<pid_t>(pid) : -1;
}

// Field 22 of /proc/<pid>/stat (the start in clock ticks since boot): with
// the pid it names one process, whatever pid is reused later; "" when gone.
std::string StartTime(pid_t pid) {
  const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return "";
  std::istringstream fields(stat.substr(close + 2));
  std::string f;
  for (int i = 3; i <= 22 && fields >> f; ++i) {
  }
  return f;
}

// Each process's command line, its words apart.
std::vector<std::pair<pid_t, std::vector<std::string>>> CommandLines() {
  std::vector<std::pair<pid_t, std::vector<std::string>>> all;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return all;
  while (const dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    if (pid <= 0 || *end != '\0') continue;
    const std::string raw = ReadFile(std::string("/proc/") + e->d_name + "/cmdline");
    std::vector<std::string> words;
    for (size_t at = 0; at < raw.size();) {
      const size_t nul = raw.find('\0', at);
      words.push_back(raw.substr(at, nul == std::string::npos ? std::string::npos : nul - at));
      at = nul == std::string::npos ? raw.size() : nul + 1;
    }
    all.emplace_back(static_cast<pid_t>(pid), std::move(words));
  }
  ::closedir(proc);
  return all;
}

// Watchdogs and controllers (their "--sandbox" option) of sandboxes under
// base whose test process has ended (the "owner" file each session writes
// names it by pid and start time): left by a test whose reaper could not
// act (killed or stopped on its own). They are named and killed, with
// their process groups, so they do not slow this run down; a session still
// owned by a live test (a scenario running beside this one) is left alone.
std::string EarlierRuns(const std::string& base) {
  std::string said;
  const std::string prefix = base + "/operator.";
  for (const auto& [pid, words] : CommandLines()) {
    for (size_t i = 0; i + 1 < words.size(); ++i) {
      const std::string& box = words[i + 1];
      if (words[i] != "--sandbox" || box.rfind(prefix, 0) != 0) continue;
      const std::string work = fs::path(box).parent_path().string();
      std::istringstream owner(ReadFile(work + "/owner"));
      long ownerPid = 0;
      std::string ownerStart;
      // No owner file: a sandbox not made by this session (another build's,
      // by hand): nothing tells whether its test still runs.
      if (!(owner >> ownerPid >> ownerStart) || ownerPid <= 0) break;
      if (StartTime(static_cast<pid_t>(ownerPid)) == ownerStart) break;
      said += "a process of an earlier run outlived its test: pid " + std::to_string(pid) + " (" + words[0] +
              ") on " + box + "; killed\n";
      const pid_t group = ::getpgid(pid);
      if (group > 1 && group != ::getpgrp()) ::kill(-group, SIGKILL);
      ::kill(pid, SIGKILL);
      break;
    }
  }
  return said;
}

// "<word><number>\n" into the reaper's pipe with write(2) alone: the
// watchdog's child calls it between fork and exec.
void TellReaper(int fd, const char* word, long number) {
  char buf[64];
  size_t n = 0;
  while (*word != '\0' && n < 40) buf[n++] = *word++;
  if (number >= 0) {
    char digits[24];
    size_t d = 0;
    do {
      digits[d++] = static_cast<char>('0' + number % 10);
      number /= 10;
    } while (number > 0);
    while (d > 0) buf[n++] = digits[--d];
  }
  buf[n++] = '\n';
  if (fd >= 0 && ::write(fd, buf, n) < 0) {
  }
}

bool ReadFrame(const std::string& path, std::vector<uint16_t>& px) {
  const std::string bytes = ReadFile(path);
  if (bytes.size() != size_t{kFbWidth} * kFbHeight * 2) return false;
  px.resize(bytes.size() / 2);
  for (size_t i = 0; i < px.size(); ++i)
    px[i] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  return true;
}

std::string Fonts() { return KitTest_FontFingerprint({&FontGb24, &GUI_Font24_ASCII}); }

bool UpdatingGoldens() {
  const char* u = std::getenv("KIT_UPDATE_GOLDEN");
  return u != nullptr && std::string(u) == "1";
}

}  // namespace

// ---- start and stop -----------------------------------------------------------

std::string OperatorSession::Start(const SessionOptions& options) {
  const char* tmp = std::getenv("CNC_TEST_TMP");
  const fs::path base = tmp != nullptr && *tmp != '\0' ? fs::path(tmp) : fs::temp_directory_path();
  std::error_code ec;
  fs::create_directories(base, ec);
  std::string pattern = (base / "operator.XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) return "cannot make a folder under " + base.string();
  work_ = pattern;
  std::ofstream(work_ + "/owner") << ::getpid() << ' ' << StartTime(::getpid()) << '\n';
  root_ = work_ + "/sandbox";
  log_ = work_ + "/out";
  const std::string prepared = work_ + "/prepare";
  if (RunSandboxShell("sandbox_prepare \"$1\" \"$2\" \"$3\" && sandbox_install_controller \"$1\" \"$4\"",
                      {root_, std::string(CNC_SOURCE_DIR) + "/data/nand", OPERATOR_MKNAND, OPERATOR_PARSE},
                      prepared) != 0)
    return "the sandbox could not be prepared: " + ReadFile(prepared);
  if (options.usb) {
    std::error_code made;
    fs::create_directories(UsbPath(""), made);
    if (RunSandboxShell("sandbox_plug_usb \"$1\" \"$2\"", {root_, UsbPath("")}, prepared) != 0)
      return "the USB disk could not be plugged in: " + ReadFile(prepared);
  }
  if (options.prepare) options.prepare(root_);

  if (const std::string left = EarlierRuns(base.string()); !left.empty()) {
    std::fprintf(stderr, "%s", left.c_str());
    std::fflush(stderr);
  }
  if (const pid_t holder = LockHolder(root_); holder > 0)
    return "a controller of an earlier run (pid " + std::to_string(holder) + ") holds this sandbox's lock";
  if (!StartReaper()) return "the session's reaper could not start";

  const pid_t pid = ::fork();
  if (pid < 0) return "fork failed";
  if (pid == 0) {  // the watchdog in a process group of its own, as watchdog_start does
    ::setsid();
    // The reaper learns the group before the watchdog runs: a test killed
    // at any moment after the fork leaves nothing it does not know of.
    TellReaper(reaperPipe_, "group ", ::getpid());
    const int fd = ::open(log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) ::dup2(fd, 1), ::dup2(fd, 2);
    const std::string wd = OPERATOR_WATCHDOG;
    ::execl(wd.c_str(), wd.c_str(), "--sandbox", root_.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  watchdog_ = pid;
  // Start-up is over once the first ring line is out and the screen exists.
  if (!WaitRing("Power failures: ", 60s)) return "the controller did not start:\n" + OutputTail();
  if (!WaitFor(10s, [&] { return fs::exists(Path("/dev/fb0")) && Card().has_value(); }))
    return "no framebuffer or card state:\n" + OutputTail();
  // The production screen is drawn by the main loop's first passes: its
  // title shows once the first screen is (keys before it are dropped), at
  // most a second as before.
  WaitFor(1s, [&] { return ScreenEquals(kTitleField, "operator_title_production"); });
  return "";
}

bool OperatorSession::StartReaper() {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]), ::close(fds[1]);
    return false;
  }
  if (pid == 0) {
    ::dup2(fds[0], STDIN_FILENO);  // the only end it keeps past exec
    ::setsid();  // out of the terminal's group: a Ctrl-C leaves it to do its work
    ::execl(OPERATOR_REAPER, "session_reaper", root_.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[0]);
  reaper_ = pid;
  reaperPipe_ = fds[1];
  return true;
}

void OperatorSession::Stop() {
  if (watchdog_ > 0) {
    ::kill(-watchdog_, SIGTERM);  // the watchdog's group: its shell and the controller
    StopPid(watchdog_, true);
    watchdog_ = -1;
  }
  if (!root_.empty()) StopPid(LockHolder(root_), false);
  if (reaper_ > 0) {  // all ended here: the reaper leaves without a kill
    TellReaper(reaperPipe_, "done", -1);
    ::close(reaperPipe_);
    reaperPipe_ = -1;
    StopPid(reaper_, true);
    reaper_ = -1;
  }
  if (!work_.empty() && std::getenv("CNC_KEEP_SANDBOX") == nullptr) {
    std::error_code ec;
    fs::remove_all(work_, ec);
  }
  work_.clear();
}

// ---- input ------------------------------------------------------------------------

bool OperatorSession::WriteFifo(const std::string& target, const void* data, size_t size) const {
  int fd = -1;
  // The reader (key thread, card) opens the FIFO at start-up; a restarted
  // controller opens it again.
  WaitFor(5s, [&] { return (fd = ::open(Path(target).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; });
  if (fd < 0) return false;
  const bool ok = ::write(fd, data, size) == static_cast<ssize_t>(size);
  ::close(fd);
  return ok;
}

bool OperatorSession::KeyDown(int code) {
  const KeyEventPair pair = FbvKeys_EventPair(code, 1);
  return WriteFifo("/dev/input/event3", pair.data(), sizeof pair);
}

bool OperatorSession::KeyUp(int code) {
  const KeyEventPair pair = FbvKeys_EventPair(code, 0);
  return WriteFifo("/dev/input/event3", pair.data(), sizeof pair);
}

bool OperatorSession::KeysRead(std::chrono::milliseconds limit) const {
  return WaitFor(limit, [&] {
    const int fd = ::open(Path("/dev/input/event3").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;  // no reader: the controller is not running
    int unread = -1;
    const bool got = ::ioctl(fd, FIONREAD, &unread) == 0;
    ::close(fd);
    return got && unread == 0;
  });
}

bool OperatorSession::Key(int code) {
  if (!KeyDown(code)) return false;
  std::this_thread::sleep_for(kKeyHold);
  const bool ok = KeyUp(code) && KeysRead();
  std::this_thread::sleep_for(kKeyGap);
  return ok;
}

bool OperatorSession::Keys(std::initializer_list<int> codes) {
  for (const int c : codes)
    if (!Key(c)) return false;
  return true;
}

bool OperatorSession::Panel(uint8_t kind, uint8_t index, int16_t value) {
  const PanelBytes b = PanelRecord_Encode(PanelRecord{kind, index, value, 0});
  return WriteFifo(PANEL_FIFO_PATH, b.data(), b.size());
}

bool OperatorSession::PanelKey(int key, bool down) {
  return Panel(PANEL_KIND_MATRIX_KEY, static_cast<uint8_t>(key), down ? 1 : 0);
}

bool OperatorSession::PanelPress(int key) {
  if (!PanelKey(key, true)) return false;
  std::this_thread::sleep_for(kPanelHold);
  const bool ok = PanelKey(key, false);
  std::this_thread::sleep_for(kKeyGap);
  return ok;
}

bool OperatorSession::Wheel(int counts) {
  const bool ok = Panel(PANEL_KIND_HANDWHEEL, 0, static_cast<int16_t>(counts));
  std::this_thread::sleep_for(kPoll);
  return ok;
}

bool OperatorSession::Selector(int axis, int step) {
  const bool ok = Panel(PANEL_KIND_SELECTOR, 0, static_cast<int16_t>(FbvPanel_SelectorWord(axis, step)));
  std::this_thread::sleep_for(kKeyGap);
  return ok;
}

bool OperatorSession::ExtInput(int input, bool active) {
  return Panel(PANEL_KIND_EXT_INPUT, static_cast<uint8_t>(input), active ? 1 : 0);
}

bool OperatorSession::SupplyFails(uint16_t state) {
  return Panel(PANEL_KIND_SUPPLY_FAIL, 0, static_cast<int16_t>(state));
}

pid_t OperatorSession::ControllerPid() const { return LockHolder(root_); }

bool OperatorSession::KillController() {
  const pid_t pid = LockHolder(root_);
  if (pid <= 0 || ::kill(pid, SIGKILL) != 0) return false;
  return WaitFor(5s, [&] { return !Alive(pid); });
}

// ---- ring lines -------------------------------------------------------------------

std::vector<std::string> OperatorSession::RingLines(size_t from) const {
  std::vector<std::string> lines;
  std::istringstream in(ReadFile(log_));
  std::string line;
  size_t n = 0;
  while (std::getline(in, line)) {
    if (line.rfind("ring: ", 0) != 0) continue;
    if (n++ >= from) lines.push_back(line.substr(6));
  }
  return lines;
}

size_t OperatorSession::RingMark() const { return RingLines().size(); }

bool OperatorSession::HasRing(const std::string& text, size_t from) const {
  for (const std::string& l : RingLines(from))
    if (l.find(text) != std::string::npos) return true;
  return false;
}

std::optional<std::string> OperatorSession::WaitRing(const std::string& text, std::chrono::milliseconds limit,
                                                     size_t from) const {
  std::optional<std::string> found;
  WaitFor(limit, [&] {
    for (const std::string& l : RingLines(from))
      if (l.find(text) != std::string::npos) return (found = l), true;
    return false;
  });
  return found;
}

std::string OperatorSession::OutputTail(size_t lines) const {
  std::vector<std::string> all;
  std::istringstream in(ReadFile(log_));
  for (std::string l; std::getline(in, l);) all.push_back(l);
  std::string out = "--- controller output (last lines)\n";
  for (size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i) out += all[i] + "\n";
  return out;
}

int OperatorSession::ControllerStarts() const {
  int n = 0;
  for (const std::string& l : RingLines())
    if (l.find("Power failures: ") != std::string::npos) ++n;
  return n;
}

// ---- card -------------------------------------------------------------------------

std::optional<CardState> OperatorSession::Card() const {
  std::istringstream in(ReadFile(Path("/sim/card")));
  CardState c;
  int fields = 0;
  for (std::string key; in >> key;) {
    if (key == "time_us") {
      in >> c.timeUs, ++fields;
    } else if (key == "mono_us") {
      in >> c.monoUs, ++fields;
    } else if (key == "pos") {
      for (int32_t& p : c.pos) in >> p;
      ++fields;
    } else if (key == "status") {
      in >> c.status, ++fields;
    } else if (key == "fifo") {
      in >> c.fifo, ++fields;
    } else if (key == "outputs") {
      in >> c.outputs, ++fields;
    }
  }
  if (fields != 6 || !in.eof()) return std::nullopt;
  return c;
}

namespace {

// Now on the clock of the state file's "mono_us" (CLOCK_MONOTONIC).
int64_t MonoUsNow() {
  return std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch())
      .count();
}

}  // namespace

std::optional<CardState> OperatorSession::WaitCard(const std::function<bool(const CardState&)>& pred,
                                                   std::chrono::milliseconds limit) const {
  const int64_t from = MonoUsNow();
  std::optional<CardState> got;
  WaitFor(limit, [&] {
    const std::optional<CardState> c = Card();
    if (c && c->monoUs >= from && pred(*c)) return (got = c), true;
    return false;
  });
  return got;
}

std::optional<CardState> OperatorSession::CardNow() const {
  return WaitCard([](const CardState&) { return true; }, 5s);
}

std::optional<CardState> OperatorSession::WaitStill(std::chrono::milliseconds still,
                                                    std::chrono::milliseconds limit) const {
  const int64_t from = MonoUsNow();
  std::optional<CardState> since;
  std::optional<CardState> got;
  const int64_t stillUs = std::chrono::duration_cast<std::chrono::microseconds>(still).count();
  WaitFor(limit, [&] {
    const std::optional<CardState> c = Card();
    if (!c || c->monoUs < from) return false;
    if (!since || since->pos != c->pos) since = c;
    if (c->timeUs - since->timeUs >= stillUs) return (got = c), true;
    return false;
  });
  return got;
}

// ---- screen -------------------------------------------------------------------------

std::optional<KitImage> OperatorSession::Screen(const ScreenRect& r) const {
  std::vector<uint16_t> px;
  if (r.x < 0 || r.y < 0 || r.w <= 0 || r.h <= 0 || r.x + r.w > kFbWidth || r.y + r.h > kFbHeight) return std::nullopt;
  if (!ReadFrame(Path("/dev/fb0"), px)) return std::nullopt;
  KitImage img;
  img.w = r.w;
  img.h = r.h;
  for (int y = r.y; y < r.y + r.h; ++y)
    for (int x = r.x; x < r.x + r.w; ++x) img.px.push_back(px[static_cast<size_t>(y * kFbWidth + x)]);
  return img;
}

std::string OperatorSession::WaitScreen(const ScreenRect& r, const std::string& golden, std::chrono::milliseconds limit,
                                        const std::function<bool(const KitImage&)>& accept) const {
  const std::string fonts = Fonts();
  if (UpdatingGoldens()) {
    std::optional<KitImage> last;
    auto stillSince = Clock::now();
    std::optional<KitImage> chosen;
    WaitFor(limit, [&] {
      const std::optional<KitImage> img = Screen(r);
      if (!img) return false;
      if (accept) return accept(*img) ? (chosen = img), true : false;
      if (!last || last->px != img->px) last = img, stillSince = Clock::now();
      return Clock::now() - stillSince >= 500ms ? (chosen = img), true : false;
    });
    if (!chosen) return "no picture for the golden " + golden;
    return KitTest_ComparePng(*chosen, golden, fonts);
  }
  // Polls with a plain pixel compare (cheap, so no short phase of a
  // blinking field is missed); the kit's compare then checks the fonts the
  // golden was made with and, on a mismatch, leaves the pictures for review.
  KitImage want;
  const std::string path = std::string(CNC_SOURCE_DIR) + "/tests/golden/" + golden + ".png";
  if (!KitTest_LoadPng(path, &want)) return KitTest_ComparePng(Screen(r).value_or(KitImage{}), golden, fonts);
  std::optional<KitImage> last;
  const bool seen = WaitFor(limit, [&] {
    const std::optional<KitImage> img = Screen(r);
    if (img) last = img;
    return img && img->w == want.w && img->h == want.h && img->px == want.px;
  });
  if (!last) return "no framebuffer";
  const std::string why = KitTest_ComparePng(*last, golden, fonts);
  if (!seen && why.empty()) return "not seen within the limit";
  return why;  // a "skip:" (other fonts) is a failure here: the golden is stale
}

bool OperatorSession::ScreenEquals(const ScreenRect& r, const std::string& golden) const {
  KitImage want;
  const std::optional<KitImage> img = Screen(r);
  return img && KitTest_LoadPng(std::string(CNC_SOURCE_DIR) + "/tests/golden/" + golden + ".png", &want) &&
         want.w == img->w && want.h == img->h && want.px == img->px;
}

bool OperatorSession::WaitScreenChange(const ScreenRect& r, const KitImage& before,
                                       std::chrono::milliseconds limit) const {
  return WaitFor(limit, [&] {
    const std::optional<KitImage> img = Screen(r);
    return img && img->px != before.px;
  });
}

bool OperatorSession::SaveScreen(const std::string& pngPath) const {
  const std::optional<KitImage> img = Screen({0, 0, kFbWidth, kFbHeight});
  return img && KitTest_SavePng(*img, pngPath);
}

// ---- files ----------------------------------------------------------------------------

bool OperatorSession::PutProgram(const std::string& name, const std::string& text) const {
  std::error_code ec;
  fs::create_directories(Path("/local"), ec);
  std::ofstream out(Path("/local/" + name), std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

namespace {

// The file manager's listing order, as tools/run_sandbox.sh's
// sandbox_listed_row has it: folders (".." the first), then files, each
// sorted by name in byte order.
std::vector<std::string> Listing(const std::string& dir) {
  std::vector<std::string> dirs, files;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return {};
  while (const dirent* e = ::readdir(d)) {
    const std::string n = e->d_name;
    if (n == "." || (n[0] == '.' && n.rfind("..", 0) != 0)) continue;
    const fs::path p = fs::path(dir) / n;
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(p, ec))) {
      dirs.push_back(n);
    } else if (fs::is_symlink(fs::symlink_status(p, ec)) || fs::is_regular_file(p, ec)) {
      files.push_back(n);
    }
  }
  ::closedir(d);
  const auto byName = [](const std::string& a, const std::string& b) {
    return a == ".." ? b != ".." : b != ".." && a < b;
  };
  std::sort(dirs.begin(), dirs.end(), byName);
  std::sort(files.begin(), files.end(), byName);
  dirs.insert(dirs.end(), files.begin(), files.end());
  return dirs;
}

}  // namespace

int OperatorSession::ListedRow(const std::string& name, const std::string& folder) const {
  const std::vector<std::string> rows = Listing(Path(folder));
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i] == name) return static_cast<int>(i);
  return -1;
}

int OperatorSession::ListedRows(const std::string& folder) const {
  return static_cast<int>(Listing(Path(folder)).size());
}

bool OperatorSession::SelectListedRow(const std::string& name, const std::string& folder) {
  const int row = ListedRow(name, folder);
  if (row < 0) return false;
  // Up to the first row: the file manager keeps its selection between visits.
  for (int i = 1; i < ListedRows(folder); ++i)
    if (!Key(pckey::kUp)) return false;
  for (int i = 0; i < row; ++i)
    if (!Key(pckey::kDown)) return false;
  return true;
}

bool OperatorSession::OpenProgram(const std::string& name, std::chrono::milliseconds limit) {
  if (ListedRow(name) < 0) return false;
  const size_t mark = RingMark();
  // The rows are chosen once the file manager shows: an arrow sent on
  // before would move the production screen's focus.
  if (!Key(pckey::kTab) || !WaitScreen(kTitleField, "operator_title_files", 10s).empty()) return false;
  if (!SelectListedRow(name) || !Key(pckey::kEnter)) return false;
  return WaitRing("Program selected: /local/" + name, limit, mark).has_value();
}

std::vector<int> pckey::TextKeys(std::string_view text) {
  static constexpr std::string_view kRows[] = {"1234567890-", "qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static constexpr int kRowFirst[] = {2, 16, 30, 44};  // Linux codes of each row's first key
  std::vector<int> keys;
  for (const char c : text) {
    if (c == '.') keys.push_back(52);
    for (size_t r = 0; r < std::size(kRows); ++r)
      if (const size_t i = kRows[r].find(c); i != std::string_view::npos) keys.push_back(kRowFirst[r] + static_cast<int>(i));
  }
  return keys;
}

// ---- the shared fixture ------------------------------------------------------------------

OperatorSession* OperatorScenario::session_ = nullptr;
std::string OperatorScenario::startError_;

void OperatorScenario::StartSession(const SessionOptions& options) {
  session_ = new OperatorSession;
  startError_ = session_->Start(options);
}

void OperatorScenario::TearDownTestSuite() {
  delete session_;
  session_ = nullptr;
}

void OperatorScenario::SetUp() {
  ASSERT_NE(session_, nullptr) << "the suite's SetUpTestSuite starts no session (StartSession)";
  ASSERT_EQ(startError_, "") << "the controller's start failed";
}

std::vector<pid_t> SandboxProcesses(const std::string& root) {
  std::vector<pid_t> found;
  for (const auto& [pid, words] : CommandLines()) {
    bool named = false;
    for (const std::string& w : words) named = named || w.find(root) != std::string::npos;
    std::error_code ec;
    const std::string cwd = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec).string();
    if (named || cwd == root || cwd.rfind(root + "/", 0) == 0) found.push_back(pid);
  }
  return found;
}
