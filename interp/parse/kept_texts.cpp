// The scanner's kept library texts: library files read whole once and read
// from memory by every call after.
#include "interp/parse/kept_texts.h"

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "interp/parse/scanner.h"
#include "interp/parse/scanner_internal.h"
#include "platform/files.h"

// A library program is called again and again (a canned cycle once a hole),
// so the text of a library file stays in memory from the pass that read it
// (the start-up index) and a call reads it there: no open, no read, and its
// blocks replay their remembered tokens from the second call on. The text
// is compared with the file at its first use in every pass (GcLex_Close
// ends a pass): a file changed on disk is read anew, and its blocks are
// scanned anew, before a run uses it; within a pass the text read at its
// first use stays, so a run never mixes two versions of a macro. Kept texts
// take at most LEX_KEPT_TEXT_LIMIT bytes together (the shipped library is
// 10 KB); a file beyond that is streamed as any other.

namespace lex {

struct KeptText {
  std::string text;          // the file's bytes, as read last
  LexFileStamp stamp;        // the file's stamp when they were read
  uint64_t generation = 0;   // of its remembered blocks
  uint64_t checkedPass = 0;  // the pass that last found them the file's
  bool tooLong = false;      // the file passed the limit then: streamed
};

namespace {

constexpr size_t TEXT_READ_CHUNK = 16384;

// Found by the scanner's path at every library call: the hash takes the
// path as it stands, so a look-up makes no string of it.
struct PathHash {
  using is_transparent = void;
  size_t operator()(std::string_view path) const { return std::hash<std::string_view>{}(path); }
};
std::unordered_map<std::string, std::unique_ptr<KeptText>, PathHash, std::equal_to<>> sKept;
size_t sKeptBytes = 0;
uint64_t sPass = 1;  // bumped by GcLex_Close
bool sKeepTexts = true;

enum class TextRead { Whole, Missing, TooLong, Failed };

// The whole of the open file f, at most limit bytes (a longer file is not
// read).
TextRead ReadOpenText(std::FILE* f, std::string& out, size_t limit) {
  if (std::fseek(f, 0, SEEK_END) != 0) return TextRead::Failed;
  const long size = std::ftell(f);
  if (size < 0 || std::fseek(f, 0, SEEK_SET) != 0) return TextRead::Failed;
  if (static_cast<unsigned long>(size) > limit) return TextRead::TooLong;
  out.clear();
  out.reserve(static_cast<size_t>(size) + 1);  // one more tells a file that grew
  for (;;) {
    if (out.size() > limit) return TextRead::TooLong;  // it grew since
    const size_t had = out.size();
    const size_t room = out.capacity() - had;  // the byte past the size asks for the end
    const size_t chunk = room > 0 ? room : TEXT_READ_CHUNK;
    out.resize(had + chunk);
    const size_t n = std::fread(out.data() + had, 1, chunk, f);
    out.resize(had + n);
    if (n == 0) break;
  }
  if (std::ferror(f) != 0) return TextRead::Failed;
  return out.size() > limit ? TextRead::TooLong : TextRead::Whole;
}

// Reads of a file that keeps changing while it is read, before it counts as
// unreadable.
constexpr int WHOLE_READ_TRIES = 3;

// The whole of gLexFilePath, at most limit bytes (a longer file is not read),
// and the stamp those bytes had: read again when the file changed meanwhile.
TextRead ReadText(std::string& out, LexFileStamp& stamp, size_t limit) {
  ++sFileOpens;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(File_OpenRegularStream(gLexFilePath), std::fclose);
  if (!f) return TextRead::Missing;
  for (int i = 0; i < WHOLE_READ_TRIES; ++i) {
    LexFileStamp after;
    if (!StampOfFile(f.get(), stamp)) return TextRead::Failed;
    const TextRead r = ReadOpenText(f.get(), out, limit);
    if (r != TextRead::Whole && r != TextRead::TooLong) return r;
    if (!StampOfFile(f.get(), after)) return TextRead::Failed;
    if (after == stamp) return r;
  }
  return TextRead::Failed;
}

void Forget(decltype(sKept)::iterator it) {
  if (sIn.kept == it->second.get()) {
    StopBlockMemory();
    sIn = Input{};
  }
  sKeptBytes -= it->second->text.size();
  sKept.erase(it);
}

// gLexFilePath from its kept text, read (or compared with the file) first
// when this pass has not: 1 open, 0 the file cannot be opened, -1 not kept
// (too long, or a read failed: the caller streams it, as it always did).
// For calls every plain block of it is recorded; the index pass reads it
// straight through (and steps over its plain blocks) as any file.
}  // namespace

int OpenKept(bool forCalls) {
  auto it = sKept.find(std::string_view(gLexFilePath));
  KeptText* t = it != sKept.end() ? it->second.get() : nullptr;
  if (t != nullptr && t->checkedPass == sPass && t->tooLong) return -1;
  if (t == nullptr || t->checkedPass != sPass) {
    std::string text;
    LexFileStamp stamp;
    const size_t own = t != nullptr ? t->text.size() : 0;
    const TextRead r = ReadText(text, stamp, LEX_KEPT_TEXT_LIMIT - (sKeptBytes - own));
    if (r == TextRead::Missing || r == TextRead::Failed) {
      if (t != nullptr) Forget(it);
      return r == TextRead::Missing ? 0 : -1;
    }
    if (t == nullptr) t = sKept.emplace(gLexFilePath, std::make_unique<KeptText>()).first->second.get();
    t->checkedPass = sPass;
    t->stamp = stamp;
    t->tooLong = r == TextRead::TooLong;
    if (t->tooLong) text.clear();  // streamed in this pass; looked at again in the next
    if (t->generation == 0 || t->text != text) {
      t->generation = ++sGenerations;  // remembered blocks of an older text never replay
      sKeptBytes = sKeptBytes - t->text.size() + text.size();
      t->text = std::move(text);
    }
    if (t->tooLong) return -1;
  }
  sIn = Input{};
  sIn.data = t->text.data();
  sIn.end = t->text.size();
  sIn.streamEnded = true;
  sIn.kept = t;
  sIn.rememberKept = forCalls;
  StopBlockMemory();
  sBufferGeneration = t->generation;
  SetRemember(forCalls);  // called again and again: every plain block is worth its recording
  SetHaveRemembered(forCalls);
  sAtLineStart = true;
  sBlockStartPending = true;
  return 1;
}

// Seek inside a kept text: the window is the whole text; an offset beyond
// it (or the end, -1) reads nothing more, as a stream positioned there.
void SeekKept(int offset) {
  const KeptText& t = *sIn.kept;
  const long size = static_cast<long>(t.text.size());
  if (offset >= 0 && offset <= size) {
    sIn.data = t.text.data();
    sIn.start = 0;
    sIn.end = t.text.size();
    sIn.pos = static_cast<size_t>(offset);
  } else {
    sIn.data = NO_TEXT;
    sIn.start = offset < 0 ? -1 : offset;
    sIn.pos = sIn.end = 0;
  }
  SetRemember(sIn.rememberKept);
  sAtLineStart = true;
  sBlockStartPending = true;
  sOffset = offset < 0 ? -1 : offset;
}

void NextKeptPass() { ++sPass; }

}  // namespace lex

using namespace lex;

int GcLex_OpenKept(const char* path) {
  if (!sKeepTexts) return GcLex_Open(path);
  CloseAll();
  StartOnPath(path);
  const int kept = OpenKept(false);
  return kept >= 0 ? kept : OpenStream();
}

int GcLex_Switch(const char* path, bool keep) {
  if (!sKeepTexts) return GcLex_Open(path);
  LeaveInput();
  StartOnPath(path);
  if (RestoreParked()) return 1;
  const int kept = keep ? OpenKept(true) : -1;
  return kept >= 0 ? kept : OpenStream();
}

void GcLex_ForgetKept(const char* path) {
  if (path == nullptr) {
    while (!sKept.empty()) Forget(sKept.begin());
    return;
  }
  if (auto it = sKept.find(path); it != sKept.end()) Forget(it);
}

void GcLex_SetKeptTexts(bool on) {
  sKeepTexts = on;
  if (!on) GcLex_ForgetKept(nullptr);
}

size_t GcLex_KeptBytes() { return sKeptBytes; }

bool GcLex_InputVersion(LexFileStamp* stamp, uint64_t* generation) {
  if (sIn.kept != nullptr) {
    *stamp = sIn.kept->stamp;
    *generation = sIn.kept->generation;
    return true;
  }
  *generation = 0;
  return sIn.stream != nullptr && StampOfFile(sIn.stream->file, *stamp);
}

uint64_t GcLex_KeptGeneration(const char* path) {
  const auto it = sKept.find(path != nullptr ? path : "");
  return it != sKept.end() && !it->second->tooLong ? it->second->generation : 0;
}
