// The card's counters kept outside the controller's process (see sim_keep.h).
#include "platform/sim_keep.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>

#include "platform/paths.h"
#include "platform/sim_card.h"

namespace {

// The mapping; touched only under the card's lock (model hooks, SimCard_Update).
SimKeptCard* gKept = nullptr;
SimKeptCard* gMapped = nullptr;  // the last mapping made, unmapped by the next attach

int64_t MonoUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void Copy(SimCardState& s) {
  if (gKept == nullptr) return;
  if (s.powerFails != 0) {  // the card loses its counters with the supply
    gKept->valid = 0;
    gKept = nullptr;
    return;
  }
  for (int a = 0; a < SIM_AXES; ++a) gKept->pos[a] = Sim_Position(s, a);
  gKept->elapsedUs = s.nowUs;
  gKept->monoUs = MonoUs();
}

void Advance(SimCardState& s, int64_t, int64_t, void*) { Copy(s); }
void AfterWrite(SimCardState& s, int, uint32_t, uint16_t, void*) { Copy(s); }

SimKeptCard* Map(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return nullptr;
  struct stat st {};
  SimKeptCard* kept = nullptr;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
      (st.st_size == sizeof(SimKeptCard) || ::ftruncate(fd, sizeof(SimKeptCard)) == 0)) {
    void* p = ::mmap(nullptr, sizeof(SimKeptCard), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p != MAP_FAILED) kept = static_cast<SimKeptCard*>(p);
    // A file of another size holds no record of this layout, whatever its first bytes say.
    if (kept != nullptr && st.st_size != sizeof(SimKeptCard)) *kept = SimKeptCard{};
  }
  ::close(fd);
  return kept;
}

}  // namespace

bool SimKeep_Attach(const std::string& path) {
  const std::string mapped = Path_Map(path);
  SimKeptCard* kept = mapped.empty() ? nullptr : Map(mapped);
  if (kept == nullptr) {
    std::printf("sim card: cannot keep its counters in %s\n", mapped.c_str());
    std::fflush(stdout);
    return false;
  }
  SimCard_Update([](SimCardState&) { gKept = nullptr; });
  if (gMapped != nullptr) ::munmap(gMapped, sizeof(SimKeptCard));
  gMapped = kept;
  const bool restore = kept->magic == SIM_KEEP_MAGIC && kept->valid == 1;
  if (restore) {
    const int64_t gone = MonoUs() - kept->monoUs;
    SimCard_ContinueAt(kept->elapsedUs + (gone > 0 ? gone : 0));
  }
  SimCard_Update([&](SimCardState& s) {
    if (restore) {
      for (int a = 0; a < SIM_AXES; ++a) Sim_SetPosition(s, a, kept->pos[a]);
    }
    kept->magic = SIM_KEEP_MAGIC;
    kept->valid = 1;
    gKept = kept;
    Copy(s);
  });
  SimModel model;
  model.name = "keep";
  model.advance = Advance;
  model.afterWrite = AfterWrite;
  SimCard_AddModel(model);
  return restore;
}
