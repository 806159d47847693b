// The card's counters kept outside the controller's process (see sim_keep.h).
#include "platform/sim_keep.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/paths.h"
#include "platform/sim_card.h"

namespace {

// Touched only under the card's lock (model hooks, SimCard_Update).
int gFd = -1;             // the kept-counter file while it is kept, else -1
SimKeptCard gRecord;      // what the file holds, as last written
int64_t gWrittenUs = 0;   // card time of that write

int64_t MonoUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// One positioned write of the whole record. The page cache keeps it when
// the process is killed right after; a file cut meanwhile is simply written
// whole again (a mapping of it would end the process with SIGBUS).
void Write() {
  if (gFd >= 0 && ::pwrite(gFd, &gRecord, sizeof gRecord, 0) < 0) {
    // Nothing to do: the next copy writes the record whole again.
  }
}

void Copy(SimCardState& s) {
  if (gFd < 0) return;
  if (s.powerFails != 0) {  // the card loses its counters with the supply
    gRecord.valid = 0;
    Write();
    ::close(gFd);
    gFd = -1;
    return;
  }
  bool moved = false;
  for (int a = 0; a < SIM_AXES; ++a) {
    const int32_t p = Sim_Position(s, a);
    moved = moved || p != gRecord.pos[a];
    gRecord.pos[a] = p;
  }
  gRecord.elapsedUs = s.nowUs;
  gRecord.monoUs = MonoUs();
  if (moved || s.nowUs - gWrittenUs >= SIM_KEEP_TIME_WRITE_US) {
    Write();
    gWrittenUs = s.nowUs;
  }
}

void Advance(SimCardState& s, int64_t, int64_t, void*) { Copy(s); }
void AfterWrite(SimCardState& s, int, uint32_t, uint16_t, void*) { Copy(s); }

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "a device";
}

// What is wrong with the record a file of `size` bytes at fd holds; "" when
// it is one of this layout (valid or lost at a power failure).
std::string RecordFault(int fd, off_t size, SimKeptCard& record) {
  if (size != static_cast<off_t>(sizeof record))
    return std::to_string(static_cast<long long>(size)) + " bytes, not " + std::to_string(sizeof record);
  if (::pread(fd, &record, sizeof record, 0) != static_cast<ssize_t>(sizeof record))
    return std::string("cannot be read (") + std::strerror(errno) + ")";
  if (record.magic != SIM_KEEP_MAGIC) return "no card record";
  if (record.valid > 1 || record.reserved != 0 || record.elapsedUs < 0) return "a damaged card record";
  return {};
}

}  // namespace

bool SimKeep_Attach(const std::string& path) {
  SimCard_Update([](SimCardState&) {
    if (gFd >= 0) ::close(gFd);
    gFd = -1;
  });
  const std::string mapped = Path_Map(path);
  const size_t first = path.find_first_not_of('/');
  const std::string name = first == std::string::npos ? path : path.substr(first);  // "sim/card.kept"
  SimCard_SetCountersName(name);
  struct stat before {};
  // A missing file is a card switched on for the first time: nothing to say.
  const bool existed = !mapped.empty() && ::lstat(mapped.c_str(), &before) == 0;
  std::string fault;
  SimKeptCard record;
  // O_NONBLOCK: a FIFO in its place opens at once, and is refused below.
  const int fd = mapped.empty() ? -1 : ::open(mapped.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  struct stat st {};
  if (fd < 0) {
    fault = existed && S_ISLNK(before.st_mode) ? std::string("a link, not a file")
            : existed && !S_ISREG(before.st_mode) ? std::string(KindOf(before.st_mode)) + ", not a file"
                                                  : std::string("cannot be kept (") + std::strerror(errno) + ")";
  } else if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    fault = std::string(KindOf(st.st_mode)) + ", not a file";
  } else if (existed) {
    fault = RecordFault(fd, st.st_size, record);
  }
  const bool keep = fd >= 0 && S_ISREG(st.st_mode) &&
                    (st.st_size == static_cast<off_t>(sizeof(SimKeptCard)) || ::ftruncate(fd, sizeof(SimKeptCard)) == 0);
  if (fd >= 0 && !keep) ::close(fd);
  if (!fault.empty()) {
    // Positions nobody can vouch for are not the card's: it starts at zero,
    // as after a power failure, and the controller is told why.
    SimCard_SetCountersFault(name + ": " + fault);
    std::printf("sim card: %s: %s; the counters start at zero\n", name.c_str(), fault.c_str());
    std::fflush(stdout);
  }
  const bool restore = fault.empty() && record.magic == SIM_KEEP_MAGIC && record.valid == 1;
  if (restore) {
    const int64_t gone = MonoUs() - record.monoUs;
    SimCard_ContinueAt(record.elapsedUs + (gone > 0 ? gone : 0));
  }
  SimCard_Update([&](SimCardState& s) {
    if (restore) {
      for (int a = 0; a < SIM_AXES; ++a) Sim_SetPosition(s, a, record.pos[a]);
    }
    if (!keep) return;
    gFd = fd;
    gRecord = SimKeptCard{};
    gRecord.magic = SIM_KEEP_MAGIC;
    gRecord.valid = 1;
    for (int a = 0; a < SIM_AXES; ++a) gRecord.pos[a] = Sim_Position(s, a);
    gRecord.elapsedUs = s.nowUs;
    gRecord.monoUs = MonoUs();
    Write();
    gWrittenUs = s.nowUs;
  });
  SimModel model;
  model.name = "keep";
  model.advance = Advance;
  model.afterWrite = AfterWrite;
  SimCard_AddModel(model);
  return restore;
}
