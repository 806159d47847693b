// Code reader (see code_reader.h). The device delivers the host's native
// struct input_event records (24 bytes on a 64-bit system, 16 on the board).
#include "core/periph/code_reader.h"

#include <linux/input.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "platform/clock.h"

std::atomic<int> gCodeReaderFd{0};
std::atomic<int> gCodeReaderBusy{0};
std::atomic<int> gCodeReaderAbort{0};

namespace {

constexpr std::array<CodeReaderKey, CODE_READER_KEYMAP_SIZE> BuildKeymap() {
  std::array<CodeReaderKey, CODE_READER_KEYMAP_SIZE> t{};
  size_t n = 0;
  auto run = [&](int32_t first, std::string_view chars) {
    for (char c : chars) t[n++] = {first++, static_cast<unsigned char>(c)};
  };
  run(1, "\x01");
  run(2, "1234567890");
  run(12, "-");
  run(16, "qwertyuiop");
  run(28, "\x1c");
  run(30, "asdfghjkl");
  run(44, "zxcvbnm");
  run(52, ".");
  run(57, " ");
  run(74, "-");
  run(108, "l");
  run(202, "!@#$%^&*()");
  run(212, "_");
  run(216, "QWERTYUIOP");
  run(228, "\x1c");
  run(230, "ASDFGHJKL");
  run(244, "ZXCVBNM");
  return t;
}

constexpr int kDrainLimit = 4096;  // events dropped at most before a scan

// Events that were waiting before the operator asked for a scan are not part
// of it.
void DrainPending(int fd) {
  input_event ev{};
  for (int i = 0; i < kDrainLimit; ++i)
    if (::read(fd, &ev, sizeof ev) <= 0) return;
}

// Codes in order; a left shift makes the next code count as code + 200. A
// code not in the table ends the text.
void CodesToText(const std::array<uint16_t, CODE_READER_TEXT_SIZE>& codes, int count,
                 std::array<char, CODE_READER_TEXT_SIZE>& text) {
  size_t len = 0;
  bool shift = false;
  for (int i = 0; i < count; ++i) {
    int code = codes[static_cast<size_t>(i)];
    if (code == CODE_READER_KEY_SHIFT) {
      shift = true;
      continue;
    }
    int ch = CodeReader_MapKey(shift ? code + CODE_READER_SHIFT_OFFSET : code);
    shift = false;
    if (ch == 0) break;
    text[len++] = static_cast<char>(ch);
  }
  text[len] = '\0';
}

}  // namespace

constinit const std::array<CodeReaderKey, CODE_READER_KEYMAP_SIZE> gCodeReaderKeymap = BuildKeymap();
static_assert(BuildKeymap().back().code == 250 && BuildKeymap().back().ch == 'M', "keymap table is complete");

int CodeReader_MapKey(int code) {
  for (const CodeReaderKey& k : gCodeReaderKeymap)
    if (k.code == code) return k.ch;
  return 0;
}

namespace {
void (*gTextHook)(const char* text) = nullptr;  // GUI thread
}  // namespace

void CodeReader_SetTextHook(void (*show)(const char* text)) { gTextHook = show; }

void CodeReader_ReadLine() {
  gCodeReaderBusy.store(1);
  if (int fd = gCodeReaderFd.load(); fd >= 1) {
    DrainPending(fd);
    Clock_SleepMs(1);
  }
  std::array<uint16_t, CODE_READER_TEXT_SIZE> codes{};
  int count = 0;
  for (;;) {
    int fd = gCodeReaderFd.load();
    if (fd < 1) break;
    input_event ev{};
    ssize_t n = ::read(fd, &ev, sizeof ev);
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;  // reader unplugged
    if (n == static_cast<ssize_t>(sizeof ev) && ev.type == EV_KEY && ev.value == 0) {
      if (ev.code == CODE_READER_KEY_ENTER) {
        std::array<char, CODE_READER_TEXT_SIZE> text{};
        CodesToText(codes, count, text);
        if (gTextHook != nullptr) gTextHook(text.data());
        break;
      }
      if (count < CODE_READER_TEXT_SIZE - 1) codes[static_cast<size_t>(count++)] = ev.code;
    }
    int abort = gCodeReaderAbort.load();
    if (abort == 1 || abort == 2) {
      gCodeReaderAbort.store(0);
      break;
    }
    if (n <= 0) Clock_SleepMs(1);  // nothing waiting
  }
  gCodeReaderBusy.store(0);
}
