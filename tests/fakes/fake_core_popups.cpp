// FakeCore of the pop-up tests (see fake_core_popups.h).
#include "tests/fakes/fake_core_popups.h"

#include <array>
#include <mutex>

#include "core/control/status_poll.h"
#include "core/machine/msg_ring.h"
#include "core/motion/motion_device.h"
#include "interp/parse/lang_texts.h"
#include "interp/exec/macro_vars.h"
#include "platform/fmt.h"
#include "ui/screenshot.h"

// Keeps the core state that pop-ups touch in one object behind one mutex, so calls from several
// threads can be recorded and read back. A count written by Io_SetEncoderCount stays pending until
// FakeCore_Poll moves it to gEncoderCount, while FakeCore_SetCount publishes at once. Tests need
// FakeCore_Reset first, since the language texts are empty until it fills them. The vector getters
// return copies made under the lock.
std::atomic<int> gEncoderCount{0};

namespace {

struct Core {
  std::mutex m;
  bool pending = false;
  int pendingCount = 0;
  std::vector<int> writes;
  std::vector<int> driverSwitch;
  int screenshots = 0;
  std::vector<std::string> ring;
  std::array<std::string, LANG_TEXT_COUNT> texts;
  std::string msg;
};

Core& C() {
  // Built on first use, which the language makes safe for concurrent first calls.
  static Core core;
  return core;
}

}  // namespace

void FakeCore_Reset() {
  Core& c = C();
  std::lock_guard<std::mutex> lock(c.m);
  c.pending = false;
  c.writes.clear();
  c.driverSwitch.clear();
  c.screenshots = 0;
  c.ring.clear();
  for (size_t n = 0; n < c.texts.size(); ++n) c.texts[n] = "T" + std::to_string(n);
  c.msg.clear();
  gEncoderCount = 0;
}

void FakeCore_Poll() {
  Core& c = C();
  std::lock_guard<std::mutex> lock(c.m);
  // Only the last write before a poll is published: 5 then 8 gives 8, though both stay in the
  // write list.
  if (c.pending) gEncoderCount = c.pendingCount;
  c.pending = false;
}

void FakeCore_SetCount(int count) {
  Core& c = C();
  std::lock_guard<std::mutex> lock(c.m);
  // Drops an unpublished write; otherwise the next poll would replace this count with the older
  // one.
  c.pending = false;
  gEncoderCount = count;
}

std::vector<int> FakeCore_CountWrites() {
  std::lock_guard<std::mutex> lock(C().m);
  return C().writes;
}

std::vector<int> FakeCore_DriverSwitch() {
  std::lock_guard<std::mutex> lock(C().m);
  return C().driverSwitch;
}

int FakeCore_Screenshots() {
  std::lock_guard<std::mutex> lock(C().m);
  return C().screenshots;
}

std::vector<std::string> FakeCore_RingLines() {
  std::lock_guard<std::mutex> lock(C().m);
  return C().ring;
}

void FakeCore_SetLangText(int n, const std::string& text) {
  std::lock_guard<std::mutex> lock(C().m);
  if (n >= 0 && n < LANG_TEXT_COUNT) C().texts[static_cast<size_t>(n)] = text;
}

void FakeCore_SetMsgText(const std::string& text) {
  std::lock_guard<std::mutex> lock(C().m);
  C().msg = text;
}

void Io_SetEncoderCount(int count) {
  Core& c = C();
  std::lock_guard<std::mutex> lock(c.m);
  c.pending = true;
  c.pendingCount = count;
  c.writes.push_back(count);
}

void Io_SetDriverSwitch(int on) {
  std::lock_guard<std::mutex> lock(C().m);
  C().driverSwitch.push_back(on);
}

// The texts are only changed before the threads that read them start.
const char* Lang_Text(int n) {
  if (n < 0 || n >= LANG_TEXT_COUNT) return "";
  std::lock_guard<std::mutex> lock(C().m);
  // The pointer is used after the lock is released, so changing the text later could invalidate
  // it.
  return C().texts[static_cast<size_t>(n)].c_str();
}

void MacroVar_CopyMsgText(char (&out)[OPERATOR_MSG_SIZE]) {
  std::lock_guard<std::mutex> lock(C().m);
  Fmt_CopyTo(out, sizeof out, C().msg.c_str());
}

std::string Bmp_SaveScreenshot(int, int, int, int) {
  std::lock_guard<std::mutex> lock(C().m);
  ++C().screenshots;
  return {};
}

void Msg_Append(int, const char* text) {
  std::lock_guard<std::mutex> lock(C().m);
  C().ring.emplace_back(text ? text : "");
}

// Takes no lock itself: Msg_Append locks the same non-recursive mutex.
void Msg_AppendMarked(int timed, const char* text, int) { Msg_Append(timed, text); }
