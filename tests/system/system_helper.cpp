// Helper of the system tests, which drive the controller from outside as
// its user does (tests/system/*.sh):
//   statusbar FB0 LIMIT_S  waits until the status bar in the framebuffer file
//                          (its clock masked) equals the golden
//                          "system_status_bar"; 0, or 1 with the difference
//   save FB0 COPY          keeps the framebuffer as it is now
//   differs FB0 COPY LIMIT_S  waits until the screen differs from the copy
//                          outside the status bar's clock; 0 or 1
//   settles FB0 COPY LIMIT_S [X Y W H]  waits until the screen (or only the
//                          rectangle) differs from the copy, then (up to 5 s
//                          more) until the whole screen has held still for
//                          0.5 s, so that a copy saved next is of a screen
//                          drawn whole
//   key FIFO CODE...       presses and releases each key (Linux input-event
//                          codes) on the keyboard FIFO, 100 ms apart
//   panel FIFO KEY...      presses each matrix key of the machine panel
//                          (0..79) through the simulated card's panel FIFO,
//                          held 300 ms and released, 300 ms apart (the
//                          panel is scanned every 80 ms)
// Waits poll every 50 ms up to their limit: they wait for what they check.
#include <fcntl.h>
#include <linux/input.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/kit/KitTest.h"
#include "platform/kit/kit_font.h"
#include "platform/sim_panel_channel.h"

namespace {

constexpr int kWidth = 1024, kHeight = 600;
constexpr size_t kFrameBytes = size_t{kWidth} * kHeight * 2;
constexpr int kStatusHeight = 44;
constexpr int kClockX = 682, kClockWidth = 221;  // the status bar's clock field

using Clock = std::chrono::steady_clock;

bool ReadFrame(const std::string& path, std::vector<uint16_t>& px) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() != kFrameBytes) return false;
  px.resize(kFrameBytes / 2);
  for (size_t i = 0; i < px.size(); ++i)
    px[i] = static_cast<uint16_t>(static_cast<uint8_t>(bytes[2 * i]) | static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  return true;
}

bool InClock(int x, int y) { return y < kStatusHeight && x >= kClockX && x < kClockX + kClockWidth; }

KitImage StatusBar(const std::vector<uint16_t>& px) {
  KitImage img;
  img.w = kWidth;
  img.h = kStatusHeight;
  for (int y = 0; y < kStatusHeight; ++y)
    for (int x = 0; x < kWidth; ++x) img.px.push_back(InClock(x, y) ? 0 : px[static_cast<size_t>(y * kWidth + x)]);
  return img;
}

template <class Pred>
bool WaitFor(double limitS, Pred pred) {
  const auto end = Clock::now() + std::chrono::milliseconds(static_cast<int64_t>(limitS * 1000));
  for (;;) {
    if (pred()) return true;
    if (Clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

int StatusBarCmd(const std::string& fb, double limitS) {
  const std::string fonts = KitTest_FontFingerprint({&FontGb24, &GUI_Font24_ASCII});
  std::vector<uint16_t> px;
  const char* update = std::getenv("KIT_UPDATE_GOLDEN");
  if (update != nullptr && std::string(update) == "1") {
    // A new golden is taken once the bar has stood still for a second.
    KitImage last;
    const bool still = WaitFor(limitS, [&] {
      if (!ReadFrame(fb, px)) return false;
      KitImage img = StatusBar(px);
      const bool same = img.px == last.px;
      last = std::move(img);
      if (!same) std::this_thread::sleep_for(std::chrono::seconds(1));
      return same;
    });
    return still && KitTest_ComparePng(last, "system_status_bar", fonts).empty() ? 0 : 1;
  }
  std::string why = "no framebuffer";
  const bool same = WaitFor(limitS, [&] {
    if (!ReadFrame(fb, px)) return false;
    why = KitTest_ComparePng(StatusBar(px), "system_status_bar", fonts);
    return why.empty();
  });
  if (!same) std::printf("status bar: %s\n", why.c_str());
  return same ? 0 : 1;
}

bool SameOutsideClock(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b) {
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      const size_t i = static_cast<size_t>(y * kWidth + x);
      if (!InClock(x, y) && a[i] != b[i]) return false;
    }
  return true;
}

struct Rect {
  int x = 0, y = 0, w = kWidth, h = kHeight;
};

bool SameIn(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, const Rect& r) {
  for (int y = std::max(r.y, 0); y < std::min(r.y + r.h, kHeight); ++y)
    for (int x = std::max(r.x, 0); x < std::min(r.x + r.w, kWidth); ++x) {
      const size_t i = static_cast<size_t>(y * kWidth + x);
      if (a[i] != b[i]) return false;
    }
  return true;
}

int DiffersCmd(const std::string& fb, const std::string& copy, double limitS, const Rect* only = nullptr) {
  std::vector<uint16_t> before, now;
  if (!ReadFrame(copy, before)) return 2;
  const bool changed = WaitFor(limitS, [&] {
    if (!ReadFrame(fb, now)) return false;
    return only != nullptr ? !SameIn(now, before, *only) : !SameOutsideClock(now, before);
  });
  if (!changed) std::printf("the screen did not change within %.0f s\n", limitS);
  return changed ? 0 : 1;
}

// A screen that changes in several passes (a screen switch, then its lists)
// is taken as changed only once it stops changing: otherwise the next key's
// copy is of a half-drawn screen and the rest of the drawing passes for the
// key's effect.
int SettlesCmd(const std::string& fb, const std::string& copy, double limitS, const Rect* only) {
  if (const int r = DiffersCmd(fb, copy, limitS, only); r != 0) return r;
  std::vector<uint16_t> last, now;
  if (!ReadFrame(fb, last)) return 2;
  auto stillSince = Clock::now();
  const bool still = WaitFor(5.0, [&] {
    if (!ReadFrame(fb, now)) return false;
    if (!SameOutsideClock(now, last)) {
      last.swap(now);
      stillSince = Clock::now();
      return false;
    }
    return Clock::now() - stillSince >= std::chrono::milliseconds(500);
  });
  if (!still) std::printf("the screen changed but did not hold still within 5 s\n");
  return still ? 0 : 1;
}

int SaveCmd(const std::string& fb, const std::string& copy) {
  std::vector<uint16_t> px;
  if (!ReadFrame(fb, px)) return 2;
  std::ofstream out(copy, std::ios::binary);
  out.write(reinterpret_cast<const char*>(px.data()), static_cast<std::streamsize>(px.size() * 2));
  return out ? 0 : 2;
}

bool WriteEvent(int fd, int type, int code, int value) {
  input_event ev{};
  ev.type = static_cast<uint16_t>(type);
  ev.code = static_cast<uint16_t>(code);
  ev.value = value;
  input_event syn{};
  syn.type = EV_SYN;
  const input_event pair[2] = {ev, syn};
  return ::write(fd, pair, sizeof pair) == static_cast<ssize_t>(sizeof pair);
}

int KeyCmd(const std::string& fifo, int argc, char** argv) {
  int fd = -1;
  // The controller's key thread opens the FIFO for reading; until then a
  // writer finds no reader.
  WaitFor(10, [&] { return (fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; });
  if (fd < 0) {
    std::printf("no reader on %s\n", fifo.c_str());
    return 2;
  }
  for (int i = 0; i < argc; ++i) {
    const int code = std::atoi(argv[i]);
    if (!WriteEvent(fd, EV_KEY, code, 1) || !WriteEvent(fd, EV_KEY, code, 0)) return 2;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ::close(fd);
  return 0;
}

int PanelCmd(const std::string& fifo, int argc, char** argv) {
  int fd = -1;
  WaitFor(10, [&] { return (fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; });
  if (fd < 0) {
    std::printf("no reader on %s\n", fifo.c_str());
    return 2;
  }
  bool ok = true;
  for (int i = 0; i < argc && ok; ++i) {
    const int key = std::atoi(argv[i]);
    for (const int16_t value : {1, 0}) {
      const PanelBytes b = PanelRecord_Encode(PanelRecord{PANEL_KIND_MATRIX_KEY, static_cast<uint8_t>(key), value, 0});
      ok = ok && ::write(fd, b.data(), b.size()) == static_cast<ssize_t>(b.size());
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  }
  ::close(fd);
  return ok ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "statusbar" && argc == 4) return StatusBarCmd(argv[2], std::atof(argv[3]));
  if (cmd == "save" && argc == 4) return SaveCmd(argv[2], argv[3]);
  if (cmd == "differs" && argc == 5) return DiffersCmd(argv[2], argv[3], std::atof(argv[4]));
  if (cmd == "settles" && argc == 5) return SettlesCmd(argv[2], argv[3], std::atof(argv[4]), nullptr);
  if (cmd == "settles" && argc == 9) {
    const Rect r{std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]), std::atoi(argv[8])};
    return SettlesCmd(argv[2], argv[3], std::atof(argv[4]), &r);
  }
  if (cmd == "key" && argc >= 4) return KeyCmd(argv[2], argc - 3, argv + 3);
  if (cmd == "panel" && argc >= 4) return PanelCmd(argv[2], argc - 3, argv + 3);
  std::fprintf(stderr, "usage: system_helper statusbar|save|differs|settles|key|panel ...\n");
  return 2;
}
