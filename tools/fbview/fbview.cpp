// fbview: shows the screen of the host-simulated controller (the sandbox file
// dev/fb0) in an X window and drives it as on the machine. The PC keyboard is
// a USB keyboard: its keys go as Linux input events to the keyboard FIFO
// dev/input/<kbd>; a clickable panel strip sends panel records (panel keys,
// external key inputs, handwheel and selector) to the simulated card's FIFO
// sim/panel. `--snapshot out.png` writes the frame as a PNG without X;
// `--send-key CODE` presses and releases one PC key without X (./run's
// headless cycle start), `--send-panel-key KEY` one panel key; `--layout`
// prints the window's size and every control's rectangle (tests click by
// name).
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/select.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fb_port.h"
#include "platform/kit/GUI.h"
#include "platform/sim_panel_channel.h"
#include "tools/fbview/frame.h"
#include "tools/fbview/keys.h"
#include "tools/fbview/panel.h"

namespace {

constexpr int64_t kFramePeriodMs = 33;  // 30 frames a second
// While no reader is there, Tick asks for each FIFO about every 33 ms; this gap keeps the real
// open attempts down to one a second.
constexpr int64_t kRetryMs = 1000;
// Also the time SendKey and SendPanelKey wait between press and release, so a change here alters
// the headless key hold as well as the replug gap.
constexpr int64_t kUnplugMs = 300;  // longer than the key thread's 80-ms period
// Usage and display failures share the value 2; a send that fails returns 1, so a script can tell
// the two groups apart.
constexpr int kExitUsage = 2;
constexpr int kExitDisplay = 2;

// Set in the signal handler and read by the loop in Run. The flag is only looked at between
// rounds, and a signal also cuts the select wait short, so the orderly release of held keys still
// runs.
volatile sig_atomic_t gQuit = 0;

void OnSignal(int) { gQuit = 1; }

// Monotonic time, so that setting the PC's clock cannot stretch or cut a key hold or a retry gap.
// For example 12 s and 345678901 ns give 12345.
int64_t NowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

struct Options {
  std::string root;
  int scale = 1;
  int fitW = 0;  // --fit: the room the window fits into; 0: the display's
  int fitH = 0;
  std::string kbd = "event3";
  bool driverPanel = false;
  bool layout = false;
  std::string snapshot;
  std::string trace;  // a line per record sent, with its monotonic time
  int sendKey = 0;    // a Linux key code to press and release, then exit
  // Key number 0 is valid here, so "not given" is -1; for sendKey it is 0, because key codes are
  // accepted from 1 on.
  int sendPanelKey = -1;  // a panel key number to press and release, then exit
};

// Fills o from left to right, so a repeated option takes its last value. An option that needs a
// value but stands last matches no branch with hasValue and ends in the final else, which makes
// the whole command line invalid.
bool ParseOptions(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    const bool hasValue = i + 1 < argc;
    if (a == "--root" && hasValue) {
      o.root = argv[++i];
    } else if (a == "--scale" && hasValue) {
      o.scale = std::atoi(argv[++i]);
      // atoi gives 0 for text that is no number, which this range check turns away too.
      if (o.scale < 1 || o.scale > 4) return false;
    } else if (a == "--fit" && hasValue) {
      // Both numbers are needed: "1280x800" converts two fields and passes, "1280" converts one
      // and is refused.
      if (std::sscanf(argv[++i], "%dx%d", &o.fitW, &o.fitH) != 2 || o.fitW < 1 || o.fitH < 1) return false;
    } else if (a == "--kbd" && hasValue) {
      o.kbd = argv[++i];
      // The name is appended to dev/input/ in the sandbox and must be one entry there, hence no
      // slash.
      if (o.kbd.empty() || o.kbd.find('/') != std::string::npos) return false;
    } else if (a == "--panel" && hasValue) {
      const std::string_view p = argv[++i];
      if (p != "matrix" && p != "driver") return false;
      o.driverPanel = p == "driver";
    } else if (a == "--layout") {
      o.layout = true;
    } else if (a == "--snapshot" && hasValue) {
      o.snapshot = argv[++i];
    } else if (a == "--trace" && hasValue) {
      o.trace = argv[++i];
    } else if (a == "--send-key" && hasValue) {
      o.sendKey = std::atoi(argv[++i]);
      if (o.sendKey < 1 || o.sendKey > KEY_MAX) return false;
    } else if (a == "--send-panel-key" && hasValue) {
      o.sendPanelKey = std::atoi(argv[++i]);
      if (o.sendPanelKey < 0 || o.sendPanelKey >= FBV_PANEL_KEYS) return false;
    } else {
      return false;
    }
  }
  // The layout can be computed without a sandbox; everything else reads or writes files below the
  // root.
  return o.layout || !o.root.empty();
}

// A FIFO written without blocking; a missing reader is retried each second.
class FifoOut {
 public:
  FifoOut(std::string path, std::string notRead) : path_(std::move(path)), notRead_(std::move(notRead)) {}
  ~FifoOut() { Close(); }

  // Setting fd_ to -1 makes a second call do nothing, so the destructor may follow an explicit
  // Close.
  void Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Opens when due; true when a reader is there.
  bool Ready(int64_t now) {
    // An open descriptor counts as ready without a test; a reader that has left is noticed only
    // when the next Write fails.
    if (fd_ >= 0) return true;
    // A lastTry_ of 0 means "try at once": that is the state at the start and after Retry.
    if (lastTry_ != 0 && now - lastTry_ < kRetryMs) return false;
    lastTry_ = now;
    // Opening a FIFO for writing with O_NONBLOCK fails with ENXIO while nobody reads it; without
    // the flag the open would block and freeze the window.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    // An empty status means connected, and the status line shows it as "ok". No reader and no file
    // at all get the same caller's text; other errors show the system's message.
    status_ = fd_ >= 0 ? "" : (errno == ENXIO || errno == ENOENT) ? notRead_ : std::strerror(errno);
    return fd_ >= 0;
  }
  // One record in one write (below PIPE_BUF: never interleaved).
  void Write(const void* p, size_t n, int64_t now) {
    // Without a reader the record is lost and is not counted in dropped_, which counts only
    // records refused by a full FIFO.
    if (!Ready(now)) return;
    const ssize_t w = ::write(fd_, p, n);
    if (w == static_cast<ssize_t>(n)) return;
    // The FIFO is full. A write this small goes in whole or not at all, so dropping the record
    // keeps the reader aligned on record borders, and the FIFO stays open.
    if (w < 0 && errno == EAGAIN) {
      ++dropped_;
      return;
    }
    Close();  // the reader left (EPIPE): wait for the next one
    // Starts the one-second gap from this failure, so the next Write does not try to open again
    // straight away.
    lastTry_ = now;
    status_ = notRead_;
  }
  // Lets the next Ready open without waiting out the gap; Tick uses it once the keyboard FIFO is
  // back.
  void Retry() { lastTry_ = 0; }
  const std::string& StatusText() const { return status_; }
  long Dropped() const { return dropped_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string notRead_;
  std::string status_;
  int fd_ = -1;
  int64_t lastTry_ = 0;
  long dropped_ = 0;
};

// Runs the window from one thread: Run takes X events, OnKey and OnButton turn them into FIFO
// records, and Tick sends the delayed releases and refreshes the picture. Since there are no other
// threads, the press and latch state needs no lock.
class Viewer {
 public:
  explicit Viewer(const Options& o)
      : opt_(o),
        kbd_(o.root + "/dev/input/" + o.kbd, "keyboard not read (parameter 278 must be 1)"),
        panel_(o.root + PANEL_FIFO_PATH, "machine not running") {
    // Truncates an earlier trace. If the file cannot be opened trace_ stays null, and the senders
    // check for that, so the viewer runs on without a trace.
    if (!o.trace.empty()) trace_ = std::fopen(o.trace.c_str(), "w");
  }
  ~Viewer() {
    if (trace_ != nullptr) std::fclose(trace_);
  }
  Viewer(const Viewer&) = delete;
  Viewer& operator=(const Viewer&) = delete;

  int Run();

 private:
  bool OpenDisplay();
  void CloseDisplay();
  void MakeImage();
  void PlugKeyboard();
  void UpdateFrame(bool force);
  void PutLcd();
  void DrawPanel();
  void DrawControl(const Control& c);
  void DrawStatusText();
  void OnKey(const XKeyEvent& e, bool press);
  void OnButton(const XButtonEvent& e, bool press);
  void Tick();
  void ReleaseEverything(bool atOnce);
  void SendKeyboard(int code, int value);
  void SendRecord(uint8_t kind, uint8_t index, int16_t value);
  bool KeyAvailable(int key) const;
  void SetKey(int key, bool down);
  void SetInput(int i, bool active);
  void SendSelector();
  unsigned long Rgb(uint32_t rgb) const;

  Options opt_;
  std::FILE* trace_ = nullptr;
  Layout layout_;
  FifoOut kbd_;
  FifoOut panel_;
  bool kbdMade_ = false;
  // The time at which the pulled keyboard FIFO is made again; 0 means no replug is under way.
  // While it is set, Tick leaves the keyboard closed.
  int64_t replugAt_ = 0;

  Display* dpy_ = nullptr;
  Window win_ = 0;
  GC gc_ = nullptr;
  XFontStruct* font_ = nullptr;
  Atom wmDelete_ = 0;
  XImage* image_ = nullptr;
  XShmSegmentInfo shm_{};
  bool useShm_ = false;
  std::array<int, 3> shift_{};  // red, green, blue
  std::vector<uint32_t> lut_;   // RGB565 index -> X pixel

  Frame frame_;
  FrameState shownState_ = FrameState::Missing;
  bool frameShown_ = false;

  KeyTracker keys_;
  // Tracks X keysyms, while keys_ tracks Linux key codes. A key pressed in panel mode is
  // remembered here, so its release still goes to the panel when F12 has switched the mode in
  // between.
  KeyTracker special_;  // F12, Menu and panel-mode keys
  bool panelMode_ = false;
  std::array<MinPress, FBV_PANEL_KEYS> keyPress_{};
  std::array<MinPress, 8> inputPress_{};
  // Inputs held by a right click. They outlast a loss of focus and end with another right click or
  // when Run finishes.
  std::array<bool, 8> latched_{};
  // The key and the input the left button is holding, -1 for none. Its release ends these wherever
  // the pointer is by then.
  int mouseKey_ = -1;
  int mouseInput_ = -1;
  // Only for display; the records carry the single steps, not this sum.
  long wheelTotal_ = 0;
  int selAxis_ = 0;
  int selStep_ = 0;
};

// ---- X set-up ---------------------------------------------------------------

int gXError = 0;
// Replaces Xlib's default handler, which would end the program, while MakeImage tests shared
// memory. It only notes the code for the caller to check after XSync.
int TrapXError(Display*, XErrorEvent* e) {
  gXError = e->error_code;
  return 0;
}

// Counts the zero bits below a colour mask: 0xFF0000 gives 16, 0x0000FF gives 0. The test for a
// zero mask keeps the loop from running forever.
int ShiftOf(unsigned long mask) {
  int s = 0;
  while (mask != 0 && (mask & 1u) == 0) mask >>= 1, ++s;
  return s;
}

// The room for the window: the desktop's work area (without its panels)
// where the window manager gives one, else the whole screen, less a
// window frame's title bar and borders.
constexpr int kFrameW = 8;
constexpr int kFrameH = 32;
void DisplayRoom(Display* dpy, int& w, int& h) {
  const int screen = DefaultScreen(dpy);
  w = DisplayWidth(dpy, screen);
  h = DisplayHeight(dpy, screen);
  // True asks for the atom only if it already exists; None then means no window manager has
  // published a work area and the whole screen stands.
  const Atom workArea = XInternAtom(dpy, "_NET_WORKAREA", True);
  if (workArea != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    // Reads four values: x, y, width and height of the first desktop's area. Only the size is
    // used, and any other type, format or count leaves the screen size as it was.
    if (XGetWindowProperty(dpy, RootWindow(dpy, screen), workArea, 0, 4, False, XA_CARDINAL, &type, &format, &count,
                           &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && count == 4) {
      const auto* area = reinterpret_cast<const long*>(data);  // format 32 arrives as longs
      if (area[2] > 0 && area[3] > 0) w = static_cast<int>(area[2]), h = static_cast<int>(area[3]);
    }
    if (data != nullptr) XFree(data);
  }
  // A 1920 x 1080 area leaves 1912 x 1048 for the window.
  w -= kFrameW;
  h -= kFrameH;
}

// The layout for --fit, else for the display's room, else without a limit.
Layout LayoutFor(const Options& o, Display* dpy) {
  int w = o.fitW;
  int h = o.fitH;
  if (w == 0 && dpy != nullptr) DisplayRoom(dpy, w, h);
  return FbvPanel_Layout(o.scale, w, h);
}

// The order matters: the window takes its size from layout_, the colour table needs shift_, and
// the image needs the checked visual. The window is mapped last, once an image exists to draw
// with.
bool Viewer::OpenDisplay() {
  dpy_ = XOpenDisplay(nullptr);
  if (dpy_ == nullptr) {
    std::fprintf(stderr, "fbview: cannot open the X display %s\n", XDisplayName(nullptr));
    return false;
  }
  const int screen = DefaultScreen(dpy_);
  layout_ = LayoutFor(opt_, dpy_);
  // Only a warning: the window still opens, and the controls that are visible can be used.
  if (layout_.width > DisplayWidth(dpy_, screen) || layout_.height > DisplayHeight(dpy_, screen)) {
    std::fprintf(stderr, "fbview: the window (%d x %d) is larger than the display (%d x %d); some panel controls are off it\n",
                 layout_.width, layout_.height, DisplayWidth(dpy_, screen), DisplayHeight(dpy_, screen));
  }
  XVisualInfo vi{};
  const int depth = DefaultDepth(dpy_, screen);
  // PutLcd writes colours straight into 32-bit words, which a palette or 16-bit visual cannot
  // take. The match must also be the default visual, because the simple window inherits its visual
  // from the root window and MakeImage asks for the default one.
  if ((depth != 24 && depth != 32) || !XMatchVisualInfo(dpy_, screen, depth, TrueColor, &vi) ||
      vi.visual != DefaultVisual(dpy_, screen)) {
    std::fprintf(stderr, "fbview: the display needs a 24- or 32-bit TrueColor visual (depth %d)\n", depth);
    return false;
  }
  shift_ = {ShiftOf(vi.red_mask), ShiftOf(vi.green_mask), ShiftOf(vi.blue_mask)};
  lut_.resize(65536);
  for (uint32_t i = 0; i < lut_.size(); ++i) {
    const GUI_COLOR c = LCD_Index2Color(static_cast<LCD_PIXELINDEX>(i));
    // Swaps the lowest and the third byte, since Rgb wants red on top: 0x112233 becomes 0x332211.
    // Working out all 65536 colours once leaves PutLcd one table lookup per pixel.
    lut_[i] = static_cast<uint32_t>(Rgb(((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF)));
  }
  win_ = XCreateSimpleWindow(dpy_, RootWindow(dpy_, screen), 0, 0, static_cast<unsigned>(layout_.width),
                             static_cast<unsigned>(layout_.height), 0, BlackPixel(dpy_, screen),
                             BlackPixel(dpy_, screen));
  const std::string title = "fbview " + opt_.root;
  XStoreName(dpy_, win_, title.c_str());
  // A fixed size: the screen stays pixel for pixel.
  XSizeHints* size = XAllocSizeHints();
  if (size != nullptr) {
    size->flags = PMinSize | PMaxSize;
    size->min_width = size->max_width = layout_.width;
    size->min_height = size->max_height = layout_.height;
    XSetWMNormalHints(dpy_, win_, size);
    XFree(size);
  }
  XClassHint cls{const_cast<char*>("fbview"), const_cast<char*>("fbview")};
  XSetClassHint(dpy_, win_, &cls);
  wmDelete_ = XInternAtom(dpy_, "WM_DELETE_WINDOW", False);
  // With this protocol the close button arrives as a ClientMessage. Without it the window manager
  // would cut the connection, and Run would not get to release the held keys.
  XSetWMProtocols(dpy_, win_, &wmDelete_, 1);
  XSelectInput(dpy_, win_,
               ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask | FocusChangeMask |
                   StructureNotifyMask);
  Bool detectable = False;
  // A held key then repeats as KeyPress events with no KeyRelease between them. Otherwise each
  // repeat would look like letting go and pressing again, and the controller would see a held key
  // flicker.
  XkbSetDetectableAutoRepeat(dpy_, True, &detectable);
  gc_ = XCreateGC(dpy_, win_, 0, nullptr);
  font_ = XLoadQueryFont(dpy_, "fixed");
  if (font_ != nullptr) XSetFont(dpy_, gc_, font_->fid);
  MakeImage();
  if (image_ == nullptr) {
    std::fprintf(stderr, "fbview: cannot make a 32-bit image on this display\n");
    return false;
  }
  XMapWindow(dpy_, win_);
  XFlush(dpy_);
  return true;
}

// Tries shared memory first and falls back to an ordinary image. On return image_ is either ready
// for 32-bit pixels or null, and useShm_ tells PutLcd and CloseDisplay which kind it is.
void Viewer::MakeImage() {
  const auto w = static_cast<unsigned>(FBV_LCD_W * opt_.scale);
  const auto h = static_cast<unsigned>(FBV_LCD_H * opt_.scale);
  Visual* visual = DefaultVisual(dpy_, DefaultScreen(dpy_));
  const int depth = DefaultDepth(dpy_, DefaultScreen(dpy_));
  if (XShmQueryExtension(dpy_)) {
    image_ = XShmCreateImage(dpy_, visual, static_cast<unsigned>(depth), ZPixmap, nullptr, &shm_, w, h);
    if (image_ != nullptr) {
      // Xlib chooses bytes_per_line, which may include padding, so the size comes from the image
      // and not from the width.
      shm_.shmid = shmget(IPC_PRIVATE, static_cast<size_t>(image_->bytes_per_line) * h, IPC_CREAT | 0600);
      shm_.shmaddr = shm_.shmid >= 0 ? static_cast<char*>(shmat(shm_.shmid, nullptr, 0)) : reinterpret_cast<char*>(-1);
      if (shm_.shmaddr != reinterpret_cast<char*>(-1)) {
        image_->data = shm_.shmaddr;
        shm_.readOnly = False;
        gXError = 0;
        // A refused attach is reported later as an X error, not by the call's result. XSync brings
        // that error in while the trap is set, so the order of trap, attach, sync and restore must
        // stay.
        auto* old = XSetErrorHandler(TrapXError);
        XShmAttach(dpy_, &shm_);
        XSync(dpy_, False);
        XSetErrorHandler(old);
        useShm_ = gXError == 0;
      }
      // Done now and not at exit, so a viewer that is killed leaves no segment behind; after the
      // XSync the server has already attached.
      if (shm_.shmid >= 0) shmctl(shm_.shmid, IPC_RMID, nullptr);  // freed once both sides detach
      if (!useShm_) {
        if (shm_.shmaddr != reinterpret_cast<char*>(-1)) shmdt(shm_.shmaddr);
        // XDestroyImage frees the data pointer with free, which must not be given shared memory,
        // so it is cleared first.
        image_->data = nullptr;
        XDestroyImage(image_);
        image_ = nullptr;
      }
    }
  }
  if (image_ == nullptr) {  // a remote display: plain XPutImage
    image_ = XCreateImage(dpy_, visual, static_cast<unsigned>(depth), ZPixmap, 0, nullptr, w, h, 32, 0);
    // The buffer comes from calloc because XDestroyImage later releases it with free.
    if (image_ != nullptr) image_->data = static_cast<char*>(std::calloc(static_cast<size_t>(image_->bytes_per_line) * h, 1));
  }
  // A depth of 24 does not settle how pixels are stored; a server may pack them in 3 bytes, which
  // the uint32_t writes in PutLcd would garble.
  if (image_ != nullptr && image_->bits_per_pixel != 32) {
    if (useShm_) {
      XShmDetach(dpy_, &shm_);
      shmdt(shm_.shmaddr);
      image_->data = nullptr;
      useShm_ = false;
    }
    XDestroyImage(image_);
    image_ = nullptr;
  }
}

void Viewer::CloseDisplay() {
  if (dpy_ == nullptr) return;
  if (image_ != nullptr) {
    if (useShm_) {
      XShmDetach(dpy_, &shm_);
      // Lets the server finish its detach before this side drops the memory.
      XSync(dpy_, False);
      shmdt(shm_.shmaddr);
      image_->data = nullptr;
    }
    XDestroyImage(image_);
  }
  if (font_ != nullptr) XFreeFont(dpy_, font_);
  if (gc_ != nullptr) XFreeGC(dpy_, gc_);
  XDestroyWindow(dpy_, win_);
  XCloseDisplay(dpy_);
  dpy_ = nullptr;
}

// Puts the three bytes where the display's masks want them. With shifts 16, 8, 0 the colour
// 0x2E8B57 stays as it is; with 0, 8, 16 it becomes 0x578B2E. Needs shift_ to be set first.
unsigned long Viewer::Rgb(uint32_t rgb) const {
  const uint32_t r = (rgb >> 16) & 0xFF;
  const uint32_t g = (rgb >> 8) & 0xFF;
  const uint32_t b = rgb & 0xFF;
  return (static_cast<unsigned long>(r) << shift_[0]) | (static_cast<unsigned long>(g) << shift_[1]) |
         (static_cast<unsigned long>(b) << shift_[2]);
}

// ---- keyboard FIFO -------------------------------------------------------------

// The sandbox preparation makes the FIFO; without it the viewer plugs its
// own keyboard in and pulls it out again at exit.
void Viewer::PlugKeyboard() {
  struct stat st {};
  // Whatever already exists at the path is left alone, and since kbdMade_ stays false it is not
  // removed at exit by that flag.
  if (::stat(kbd_.Path().c_str(), &st) == 0) return;
  if (::mkfifo(kbd_.Path().c_str(), 0600) == 0) {
    kbdMade_ = true;
  } else {
    // Not fatal: the window still opens, and the status line shows the keyboard as not read.
    std::fprintf(stderr, "fbview: cannot make %s (%s)\n", kbd_.Path().c_str(), std::strerror(errno));
  }
}

void Viewer::SendKeyboard(int code, int value) {
  const KeyEventPair pair = FbvKeys_EventPair(code, value);
  kbd_.Write(pair.data(), sizeof pair, NowMs());
  // The line is written even if the record was dropped or had no reader, and is flushed at once so
  // that a test can follow the file while the viewer runs.
  if (trace_ != nullptr) std::fprintf(trace_, "key %d %d %lld\n", code, value, static_cast<long long>(NowMs())), std::fflush(trace_);
}

// ---- panel records ---------------------------------------------------------------

void Viewer::SendRecord(uint8_t kind, uint8_t index, int16_t value) {
  const PanelBytes b = PanelRecord_Encode(PanelRecord{kind, index, value, 0});
  const int64_t now = NowMs();  // one stamp: the trace shows when the record went
  panel_.Write(b.data(), b.size(), now);
  if (trace_ != nullptr) {
    std::fprintf(trace_, "panel %d %d %d %lld\n", kind, index, value, static_cast<long long>(now));
    std::fflush(trace_);
  }
}

bool Viewer::KeyAvailable(int key) const {
  // The driver panel marks a key it lacks with index 0; the matrix panel has the numbers below
  // PANEL_MATRIX_KEYS.
  return opt_.driverPanel ? FbvPanel_DriverIndex(key) != 0 : key < PANEL_MATRIX_KEYS;
}

// Does not check the key itself. OnKey and OnButton ask KeyAvailable before a press, and releases
// are sent only for keys that were pressed, so an index of 0 does not go out as a driver key.
void Viewer::SetKey(int key, bool down) {
  if (opt_.driverPanel) {
    SendRecord(PANEL_KIND_DRIVER_KEY, static_cast<uint8_t>(FbvPanel_DriverIndex(key)), down ? 1 : 0);
  } else {
    SendRecord(PANEL_KIND_MATRIX_KEY, static_cast<uint8_t>(key), down ? 1 : 0);
  }
}

void Viewer::SetInput(int i, bool active) { SendRecord(PANEL_KIND_EXT_INPUT, static_cast<uint8_t>(i), active ? 1 : 0); }

void Viewer::SendSelector() {
  // Axis and step travel in one word, so a click on either sends both. Nothing is sent before the
  // first click.
  SendRecord(PANEL_KIND_SELECTOR, 0, static_cast<int16_t>(FbvPanel_SelectorWord(selAxis_, selStep_)));
}

// ---- drawing ---------------------------------------------------------------------

void Viewer::UpdateFrame(bool force) {
  Frame f = Frame_Read(opt_.root + std::string(FB_DEVICE_PATH));
  // Pixels are compared only for a readable frame; for the other states a change of state is
  // enough to redraw.
  const bool changed = f.state != shownState_ || (f.state == FrameState::Ok && f.px != frame_.px);
  // frameShown_ forces the first drawing even when the state equals the initial Missing; force
  // serves Expose, where the window has lost its contents though the frame is the same.
  if (!changed && !force && frameShown_) return;
  frame_ = std::move(f);
  shownState_ = frame_.state;
  frameShown_ = true;
  PutLcd();
}

void Viewer::PutLcd() {
  const int s = opt_.scale;
  const int w = FBV_LCD_W * s;
  const int h = FBV_LCD_H * s;
  if (frame_.state != FrameState::Ok) {
    XSetForeground(dpy_, gc_, Rgb(0x202020));
    XFillRectangle(dpy_, win_, gc_, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSetForeground(dpy_, gc_, Rgb(0xC0C0C0));
    const std::string_view text = "waiting for framebuffer";
    // Half the text's width: 23 characters of about 6 pixels make 138, so 70 centres it.
    XDrawString(dpy_, win_, gc_, w / 2 - 70, h / 2, text.data(), static_cast<int>(text.size()));
    XFlush(dpy_);
    return;
  }
  // Each LCD pixel becomes a block of s by s. With s = 2, pixel (3, 5) fills x 6 to 7 and y 10 to
  // 11: row 10 is built from the table, then copied to row 11.
  for (int y = 0; y < FBV_LCD_H; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image_->data + static_cast<size_t>(y * s) * static_cast<size_t>(image_->bytes_per_line));
    const uint16_t* src = frame_.px.data() + static_cast<size_t>(y) * FBV_LCD_W;
    for (int x = 0; x < FBV_LCD_W; ++x) {
      const uint32_t p = lut_[src[x]];
      for (int d = 0; d < s; ++d) row[x * s + d] = p;
    }
    for (int d = 1; d < s; ++d) {
      std::memcpy(image_->data + static_cast<size_t>(y * s + d) * static_cast<size_t>(image_->bytes_per_line), row,
                  static_cast<size_t>(w) * 4);
    }
  }
  if (useShm_) {
    XShmPutImage(dpy_, win_, gc_, image_, 0, 0, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), False);
  } else {
    XPutImage(dpy_, win_, gc_, image_, 0, 0, 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h));
  }
  XFlush(dpy_);
}

void Viewer::DrawControl(const Control& c) {
  bool active = false;
  bool available = true;
  std::string text = c.name;
  switch (c.kind) {
    case ControlKind::Key:
      active = keyPress_[static_cast<size_t>(c.n)].Down();
      available = KeyAvailable(c.n);
      break;
    case ControlKind::ExtInput:
      // Lit while held or latched; the added "L" tells the two apart, since a latched input does
      // not end with the mouse button.
      active = inputPress_[static_cast<size_t>(c.n)].Down() || latched_[static_cast<size_t>(c.n)];
      if (latched_[static_cast<size_t>(c.n)]) text += " L";
      break;
    case ControlKind::Handwheel:
      text += " " + std::to_string(wheelTotal_);
      break;
    case ControlKind::SelAxis:
      active = selAxis_ == c.n;
      break;
    case ControlKind::SelStep:
      active = selStep_ == c.n;
      break;
    // Other kinds are not painted here, which lets DrawPanel pass the whole list; the status area
    // is drawn by DrawStatusText.
    default:
      return;
  }
  XSetForeground(dpy_, gc_, Rgb(!available ? 0x303030 : active ? 0x2E8B57 : 0x505A64));
  XFillRectangle(dpy_, win_, gc_, c.x, c.y, static_cast<unsigned>(c.w), static_cast<unsigned>(c.h));
  XSetForeground(dpy_, gc_, Rgb(available ? 0xF0F0F0 : 0x707070));
  // Without the font the width is guessed at 6 pixels a character, so "init" counts as 24.
  const int tw = font_ != nullptr ? XTextWidth(font_, text.c_str(), static_cast<int>(text.size())) : 6 * static_cast<int>(text.size());
  XDrawString(dpy_, win_, gc_, c.x + (c.w - tw) / 2, c.y + c.h / 2 + 4, text.c_str(), static_cast<int>(text.size()));
}

void Viewer::DrawStatusText() {
  // Relies on the layout putting the status area last; a control added after it would be painted
  // over with this text.
  const Control& st = layout_.controls.back();
  std::string line = "keyboard " + opt_.kbd + ": " + (kbd_.StatusText().empty() ? "ok" : kbd_.StatusText());
  line += " | panel (" + std::string(opt_.driverPanel ? "driver" : "matrix") + "): ";
  line += panel_.StatusText().empty() ? "ok" : panel_.StatusText();
  const long dropped = kbd_.Dropped() + panel_.Dropped();
  if (dropped != 0) line += " | dropped " + std::to_string(dropped);
  line += std::string(" | F12: ") + (panelMode_ ? "PC keys drive the panel" : "PC keys are the keyboard");
  XSetForeground(dpy_, gc_, Rgb(0x101010));
  XFillRectangle(dpy_, win_, gc_, st.x, st.y, static_cast<unsigned>(st.w), static_cast<unsigned>(st.h));
  XSetForeground(dpy_, gc_, Rgb(0xE0E0E0));
  XDrawString(dpy_, win_, gc_, st.x + 4, st.y + 14, line.c_str(), static_cast<int>(line.size()));
}

void Viewer::DrawPanel() {
  for (const Control& c : layout_.controls) DrawControl(c);
  DrawStatusText();
  XFlush(dpy_);
}

// ---- input -------------------------------------------------------------------------

void Viewer::OnKey(const XKeyEvent& e, bool press) {
  // Takes the key's unshifted symbol whatever modifiers are down. Press and release of one key
  // thus give the same symbol even when Shift changes between them, and the trackers can pair
  // them.
  const KeySym sym = XkbKeycodeToKeysym(dpy_, static_cast<KeyCode>(e.keycode), 0, 0);
  const int special = static_cast<int>(sym);
  int panelKey = -1;
  for (const PanelModeKey& k : kFbvPanelModeKeys) {
    if (k.keysym == sym) panelKey = k.key;
  }
  // Releases are matched to how the key was pressed before the current mode is looked at.
  if (!press && special_.Release(special)) {  // F12, Menu or a key pressed in panel mode
    // Only marks the key as let go; Tick sends the release record once the minimum hold has
    // passed.
    if (panelKey >= 0) keyPress_[static_cast<size_t>(panelKey)].Release();
    return;
  }
  const bool toggle = sym == FBV_PANEL_MODE_TOGGLE;
  const bool replug = sym == FBV_KEYBOARD_REPLUG;
  // In panel mode a key without a panel counterpart fails this test and still goes to the keyboard
  // FIFO below.
  if (press && (toggle || replug || (panelMode_ && panelKey >= 0))) {
    if (special_.Press(special) != 1) return;  // a repeat
    if (toggle) panelMode_ = !panelMode_;
    if (replug) {  // pull the keyboard out; it comes back in Tick
      // Must come before Close, because the releases of held keys still need the open FIFO.
      // Setting replugAt_ then stops Tick from opening it again too early.
      ReleaseEverything(false);
      kbd_.Close();
      ::unlink(kbd_.Path().c_str());
      replugAt_ = NowMs() + kUnplugMs;
    }
    if (!toggle && !replug && KeyAvailable(panelKey)) {
      SetKey(panelKey, true);
      // The hold counts from the record's write, which a loaded machine delays.
      keyPress_[static_cast<size_t>(panelKey)].Press(NowMs());
    }
    DrawPanel();
    return;
  }
  const int code = FbvKeys_LinuxCode(sym);
  // A symbol without a Linux code is ignored. The two viewer keys stop here as well, for instance
  // when their release comes after a loss of focus has cleared special_.
  if (code == 0 || toggle || replug) return;
  if (press) {
    // The tracker's result becomes the event's value: 1 for a first press, another value for a
    // repeat.
    SendKeyboard(code, keys_.Press(code));
  } else if (keys_.Release(code)) {
    SendKeyboard(code, 0);
  }
}

void Viewer::OnButton(const XButtonEvent& e, bool press) {
  if (!press) {
    if (e.button != Button1) return;
    // Works from the remembered control, not from the pointer's place, so dragging off a key
    // before letting go does not leave it held.
    if (mouseKey_ >= 0) keyPress_[static_cast<size_t>(mouseKey_)].Release();
    if (mouseInput_ >= 0) inputPress_[static_cast<size_t>(mouseInput_)].Release();
    mouseKey_ = mouseInput_ = -1;
    return;
  }
  const Control* c = FbvPanel_Hit(layout_, e.x, e.y);
  if (c == nullptr) return;
  const auto n = static_cast<size_t>(c->n);
  const int64_t now = NowMs();
  switch (c->kind) {
    case ControlKind::Key:
      // A key that is already down, from the PC keyboard or from a click still in its minimum
      // hold, is not pressed twice.
      if (e.button != Button1 || !KeyAvailable(c->n) || keyPress_[n].Down()) return;
      SetKey(c->n, true);
      keyPress_[n].Press(NowMs());  // from the record's write (see above)
      mouseKey_ = c->n;
      break;
    case ControlKind::ExtInput:
      if (e.button == Button3) {
        latched_[n] = !latched_[n];
        SetInput(c->n, latched_[n]);
      } else if (e.button == Button1 && !latched_[n] && !inputPress_[n].Down()) {
        // A left click leaves a latched input alone; otherwise letting go of the button would
        // clear what the right click had set.
        inputPress_[n].Press(now);
        SetInput(c->n, true);
        mouseInput_ = c->n;
      }
      break;
    case ControlKind::Handwheel:
      if (e.button == Button4 || e.button == Button5) {
        // Wheel up counts +1 and down -1, or ten times that with Shift, so Shift with wheel down
        // sends -10.
        const int counts = ((e.state & ShiftMask) != 0 ? 10 : 1) * (e.button == Button4 ? 1 : -1);
        wheelTotal_ += counts;
        SendRecord(PANEL_KIND_HANDWHEEL, 0, static_cast<int16_t>(counts));
      }
      break;
    case ControlKind::SelAxis:
      selAxis_ = c->n;
      SendSelector();
      break;
    case ControlKind::SelStep:
      selStep_ = c->n;
      SendSelector();
      break;
    default:
      return;
  }
  DrawPanel();
}

// Due releases of momentary controls, the keyboard's return after a
// replug, reopen attempts and the frame.
void Viewer::Tick() {
  const int64_t now = NowMs();
  bool redraw = false;
  for (int k = 0; k < FBV_PANEL_KEYS; ++k) {
    // The release record for a clicked or panel-mode key goes out here, not in the button or key
    // handler, so even a very short click lasts long enough.
    if (keyPress_[static_cast<size_t>(k)].ReleaseDue(now)) SetKey(k, false), redraw = true;
  }
  for (int i = 0; i < 8; ++i) {
    if (inputPress_[static_cast<size_t>(i)].ReleaseDue(now)) SetInput(i, false), redraw = true;
  }
  if (replugAt_ != 0 && now >= replugAt_) {
    replugAt_ = 0;
    ::mkfifo(kbd_.Path().c_str(), 0600);
    kbd_.Retry();
  }
  // Remembered before the open attempts so that the panel is repainted only when something in the
  // status line has changed.
  const std::string before = kbd_.StatusText() + panel_.StatusText();
  const long droppedBefore = kbd_.Dropped() + panel_.Dropped();
  // During a replug the path is missing on purpose; an attempt now would only start the one-second
  // gap.
  if (replugAt_ == 0) kbd_.Ready(now);
  panel_.Ready(now);
  if (redraw || before != kbd_.StatusText() + panel_.StatusText() || droppedBefore != kbd_.Dropped() + panel_.Dropped()) {
    DrawPanel();
  }
  UpdateFrame(false);
}

// Nothing stays held in the controller when the viewer loses the focus or
// ends: a held jog key would run its axis to the limit. Panel controls keep
// their minimum press unless the viewer is ending.
void Viewer::ReleaseEverything(bool atOnce) {
  for (int code : keys_.ReleaseAll()) SendKeyboard(code, 0);
  // The returned keys are not needed: panel keys pressed from the PC are released through
  // keyPress_ below.
  special_.ReleaseAll();
  for (int k = 0; k < FBV_PANEL_KEYS; ++k) {
    MinPress& m = keyPress_[static_cast<size_t>(k)];
    if (!m.Down()) continue;
    m.Release();
    // At the end no further Tick will come to send the delayed release, so the state is reset and
    // the record goes out now. Otherwise Release has marked it and Tick follows up.
    if (atOnce) m = MinPress{}, SetKey(k, false);
  }
  for (int i = 0; i < 8; ++i) {
    MinPress& m = inputPress_[static_cast<size_t>(i)];
    if (!m.Down()) continue;
    m.Release();
    if (atOnce) m = MinPress{}, SetInput(i, false);
  }
  mouseKey_ = mouseInput_ = -1;
}

int Viewer::Run() {
  PlugKeyboard();
  if (!OpenDisplay()) {
    CloseDisplay();
    if (kbdMade_) ::unlink(kbd_.Path().c_str());
    return kExitDisplay;
  }
  const int xfd = ConnectionNumber(dpy_);
  int64_t nextFrame = 0;
  bool open = true;
  while (open && gQuit == 0) {
    // Empties the event queue before the timed work, so a key press is sent before the next frame
    // is read.
    while (XPending(dpy_) > 0 && open) {
      XEvent ev;
      XNextEvent(dpy_, &ev);
      switch (ev.type) {
        case Expose:
          // Expose events come in groups; only the last one, with count 0, is worth a full redraw.
          if (ev.xexpose.count == 0) {
            UpdateFrame(true);
            DrawPanel();
          }
          break;
        case KeyPress:
        case KeyRelease:
          OnKey(ev.xkey, ev.type == KeyPress);
          break;
        case ButtonPress:
        case ButtonRelease:
          OnButton(ev.xbutton, ev.type == ButtonPress);
          break;
        case FocusOut:
          ReleaseEverything(false);
          DrawPanel();
          break;
        case ClientMessage:
          if (static_cast<Atom>(ev.xclient.data.l[0]) == wmDelete_) open = false;
          break;
        default:
          break;
      }
    }
    const int64_t now = NowMs();
    if (now >= nextFrame) {
      Tick();
      // Counted from now and not from the missed time, so a slow round does not lead to a burst of
      // catch-up frames.
      nextFrame = now + kFramePeriodMs;
    }
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(xfd, &fds);
    // If the frame is already due the difference may be zero or negative, and select refuses a
    // negative time; the wait is therefore at least 1 ms. A wait of 33 ms becomes 0 s and 33000
    // us.
    const int64_t waitMs = std::max<int64_t>(1, nextFrame - NowMs());
    timeval tv{static_cast<time_t>(waitMs / 1000), static_cast<suseconds_t>((waitMs % 1000) * 1000)};
    // Xlib may already have read events from the socket into its own queue, where select cannot
    // see them; sleeping then would delay them until the timeout.
    if (XPending(dpy_) == 0) ::select(xfd + 1, &fds, nullptr, nullptr, &tv);
  }
  // All releases must be written before the FIFOs are closed further down.
  ReleaseEverything(true);
  for (int i = 0; i < 8; ++i) {  // a latched input would stay active with nobody to clear it
    if (latched_[static_cast<size_t>(i)]) SetInput(i, false);
  }
  CloseDisplay();
  kbd_.Close();
  panel_.Close();
  if (kbdMade_) ::unlink(kbd_.Path().c_str());
  return 0;
}

// One press and its release into the keyboard FIFO, as the window sends a
// typed key. The controller's key thread must be reading: no reader is an
// error, not a wait. The release follows after the key thread's period so
// the press is seen on its own.
int SendKey(const Options& o) {
  const std::string path = o.root + "/dev/input/" + o.kbd;
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "fbview: cannot send a key to %s (%s)\n", path.c_str(), std::strerror(errno));
    return 1;
  }
  bool ok = true;
  for (const int value : {1, 0}) {
    const KeyEventPair pair = FbvKeys_EventPair(o.sendKey, value);
    // Once the press has failed, the short circuit skips the release, and the result stays a
    // failure.
    ok = ok && ::write(fd, pair.data(), sizeof pair) == static_cast<ssize_t>(sizeof pair);
    if (value == 1) ::usleep(static_cast<useconds_t>(kUnplugMs * 1000));
  }
  ::close(fd);
  if (!ok) std::fprintf(stderr, "fbview: the key did not reach %s\n", path.c_str());
  return ok ? 0 : 1;
}

// One press and release of a panel key into the simulated card's panel
// FIFO, held as long as a click holds it, so a scan sees it. The card must
// be running: no reader is an error, not a wait.
int SendPanelKey(const Options& o) {
  const std::string path = o.root + PANEL_FIFO_PATH;
  const int key = o.sendPanelKey;
  // True when the panel lacks the key, the reverse of Viewer::KeyAvailable; the two must change
  // together.
  if (o.driverPanel ? FbvPanel_DriverIndex(key) == 0 : key >= PANEL_MATRIX_KEYS) {
    std::fprintf(stderr, "fbview: the %s panel has no key %d\n", o.driverPanel ? "driver" : "matrix", key);
    return 1;
  }
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "fbview: cannot send a panel key to %s (%s)\n", path.c_str(), std::strerror(errno));
    return 1;
  }
  bool ok = true;
  for (const int16_t value : {1, 0}) {
    const PanelRecord r = o.driverPanel
                              ? PanelRecord{PANEL_KIND_DRIVER_KEY, static_cast<uint8_t>(FbvPanel_DriverIndex(key)), value, 0}
                              : PanelRecord{PANEL_KIND_MATRIX_KEY, static_cast<uint8_t>(key), value, 0};
    const PanelBytes b = PanelRecord_Encode(r);
    ok = ok && ::write(fd, b.data(), b.size()) == static_cast<ssize_t>(b.size());
    if (value == 1) ::usleep(static_cast<useconds_t>(kUnplugMs * 1000));
  }
  ::close(fd);
  if (!ok) std::fprintf(stderr, "fbview: the panel key did not reach %s\n", path.c_str());
  return ok ? 0 : 1;
}

// The window's controls as the viewer would place them (on the display of
// DISPLAY when it opens and no --fit is given).
void PrintLayout(const Options& o) {
  // With --fit no display is opened, so the printed numbers do not depend on the screen. If
  // opening fails, the null pointer leads LayoutFor to lay out without a limit.
  Display* dpy = o.fitW == 0 ? XOpenDisplay(nullptr) : nullptr;
  const Layout l = LayoutFor(o, dpy);
  if (dpy != nullptr) XCloseDisplay(dpy);
  // The first line holds width, height and the word "window"; each further line holds x, y, width,
  // height and the name, which comes last.
  std::printf("%d %d window\n", l.width, l.height);
  for (const Control& c : l.controls) std::printf("%d %d %d %d %s\n", c.x, c.y, c.w, c.h, c.name.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!ParseOptions(argc, argv, opt)) {
    std::fprintf(stderr,
                 "usage: fbview --root SANDBOX [--scale 1-4] [--fit WxH] [--kbd event3] [--panel matrix|driver] [--trace FILE]\n"
                 "       fbview --layout [--scale 1-4] [--fit WxH]\n"
                 "       fbview --snapshot OUT.png --root SANDBOX\n"
                 "       fbview --send-key LINUX_CODE --root SANDBOX [--kbd event3]\n"
                 "       fbview --send-panel-key KEY --root SANDBOX [--panel matrix|driver]\n");
    return kExitUsage;
  }
  // The modes are tested in this order, so with several given the first one wins: layout,
  // snapshot, key, panel key, and the window only if none is asked for.
  if (opt.layout) {
    PrintLayout(opt);
    return 0;
  }
  if (!opt.snapshot.empty()) return Frame_Snapshot(opt.root, opt.snapshot);
  if (opt.sendKey != 0) return SendKey(opt);
  if (opt.sendPanelKey >= 0) return SendPanelKey(opt);
  struct sigaction sa {};
  // Installed only for the window, which has held keys to release; the one-shot modes above end on
  // a signal in the default way.
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a reader that leaves is EPIPE, handled per write
  Viewer viewer(opt);
  return viewer.Run();
}
