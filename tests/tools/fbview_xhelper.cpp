// Helper of the viewer's Xvfb test (tests/tools/fbview_xvfb.sh):
//   pattern GOLDEN.png FB       the golden's pixels as an RGB565 framebuffer
//   fill FB INDEX               every pixel of FB (rewritten in place) = INDEX
//   compare WIN X Y W H GOLDEN.png|#INDEX MS [SHOT.png]
//                               waits up to MS for the window area to equal
//                               the picture pixel for pixel (XGetImage); the
//                               last grab is kept as SHOT.png
//   events FIFO OUT             logs the native input events read from FIFO
//   panel FIFO OUT              logs the panel records read from FIFO with
//                               their arrival time in ms
//   unfocus                     gives the input focus to the root window
// Exit 0 on success, 1 on a failed check, 2 on a usage or set-up error.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <linux/input.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/fb_port.h"
#include "platform/kit/KitTest.h"
#include "platform/sim_panel_channel.h"

namespace {

constexpr int kW = 1024;
constexpr int kH = 600;

int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool WriteFrame(const std::string& path, const std::vector<LCD_PIXELINDEX>& px) {
  std::vector<uint8_t> bytes;
  bytes.reserve(px.size() * 2);
  for (LCD_PIXELINDEX p : px) bytes.push_back(static_cast<uint8_t>(p & 0xFF)), bytes.push_back(static_cast<uint8_t>(p >> 8));
  // In place (O_CREAT without O_TRUNC): a reader never sees a short file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = ::pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size());
  return ::close(fd) == 0 && ok;
}

int Pattern(const std::string& golden, const std::string& fb) {
  KitImage img;
  if (!KitTest_LoadPng(golden, &img) || img.w != kW || img.h != kH) return 2;
  return WriteFrame(fb, img.px) ? 0 : 2;
}

int Fill(const std::string& fb, const std::string& index) {
  const auto v = static_cast<LCD_PIXELINDEX>(std::strtoul(index.c_str(), nullptr, 0));
  return WriteFrame(fb, std::vector<LCD_PIXELINDEX>(static_cast<size_t>(kW) * kH, v)) ? 0 : 2;
}

int Shift(unsigned long mask) {
  int s = 0;
  while (mask != 0 && (mask & 1u) == 0) mask >>= 1, ++s;
  return s;
}

int Compare(char** a, int n) {
  if (n < 7) return 2;
  const Window win = std::strtoul(a[0], nullptr, 0);
  const int x = std::atoi(a[1]), y = std::atoi(a[2]), w = std::atoi(a[3]), h = std::atoi(a[4]);
  const std::string want = a[5];
  const int64_t limitMs = std::atol(a[6]);
  const std::string shot = n > 7 ? a[7] : "";
  KitImage ref;
  if (!want.empty() && want[0] == '#') {
    ref.w = w, ref.h = h;
    ref.px.assign(static_cast<size_t>(w) * h, static_cast<LCD_PIXELINDEX>(std::strtoul(want.c_str() + 1, nullptr, 0)));
  } else if (!KitTest_LoadPng(want, &ref)) {
    return 2;
  }
  if (ref.w != w || ref.h != h) return 2;
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) return 2;
  const int64_t end = NowMs() + limitMs;
  long bad = -1;
  KitImage grab{w, h, std::vector<LCD_PIXELINDEX>(static_cast<size_t>(w) * h)};
  for (;;) {
    XImage* img = XGetImage(dpy, win, x, y, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (img != nullptr) {
      const int rs = Shift(img->red_mask), gs = Shift(img->green_mask), bs = Shift(img->blue_mask);
      bad = 0;
      for (int j = 0; j < h; ++j) {
        for (int i = 0; i < w; ++i) {
          const unsigned long p = XGetPixel(img, i, j);
          const GUI_COLOR got = ((p >> rs) & 0xFF) | (((p >> gs) & 0xFF) << 8) | (((p >> bs) & 0xFF) << 16);
          const size_t k = static_cast<size_t>(j) * w + i;
          grab.px[k] = LCD_Color2Index(got);
          if (got != LCD_Index2Color(ref.px[k])) ++bad;
        }
      }
      XDestroyImage(img);
    }
    if (bad == 0 || NowMs() >= end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  XCloseDisplay(dpy);
  if (!shot.empty()) KitTest_SavePng(grab, shot);
  if (bad != 0) std::printf("compare: %ld pixels differ\n", bad);
  return bad == 0 ? 0 : 1;
}

// Opened read-write: no end-of-file while the writer is away, and a writer's
// open never fails for want of a reader.
int Log(const std::string& fifo, const std::string& out, bool events) {
  const int fd = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
  std::FILE* f = std::fopen(out.c_str(), "w");
  if (fd < 0 || f == nullptr) return 2;
  const size_t size = events ? sizeof(input_event) : PANEL_RECORD_BYTES;
  std::vector<uint8_t> buf(size);
  for (;;) {
    size_t got = 0;
    while (got < size) {
      const ssize_t r = ::read(fd, buf.data() + got, size - got);
      if (r <= 0) return 2;
      got += static_cast<size_t>(r);
    }
    if (events) {
      input_event e{};
      std::memcpy(&e, buf.data(), size);
      if (e.type == EV_KEY) {
        std::fprintf(f, "key %d %d\n", e.code, e.value);
      } else if (e.type == EV_SYN) {
        std::fprintf(f, "syn\n");
      } else {
        std::fprintf(f, "type %d\n", e.type);
      }
    } else {
      PanelBytes b{};
      std::memcpy(b.data(), buf.data(), size);
      const PanelRecord r = PanelRecord_Decode(b);
      std::fprintf(f, "%d %d %d %lld\n", r.kind, r.index, r.value, static_cast<long long>(NowMs()));
    }
    std::fflush(f);
  }
}

int Unfocus() {
  Display* dpy = XOpenDisplay(nullptr);
  if (dpy == nullptr) return 2;
  XSetInputFocus(dpy, DefaultRootWindow(dpy), RevertToPointerRoot, CurrentTime);
  XSync(dpy, False);
  XCloseDisplay(dpy);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view cmd = argc > 1 ? argv[1] : "";
  if (cmd == "pattern" && argc == 4) return Pattern(argv[2], argv[3]);
  if (cmd == "fill" && argc == 4) return Fill(argv[2], argv[3]);
  if (cmd == "compare") return Compare(argv + 2, argc - 2);
  if (cmd == "events" && argc == 4) return Log(argv[2], argv[3], true);
  if (cmd == "panel" && argc == 4) return Log(argv[2], argv[3], false);
  if (cmd == "unfocus") return Unfocus();
  std::fprintf(stderr, "fbview_xhelper: bad arguments\n");
  return 2;
}
