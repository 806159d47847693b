// A full disk for a test that runs the same as root: the size of files this
// process (and every command it starts) may write is limited, and a write
// past the limit fails with EFBIG instead of raising SIGXFSZ. Both are
// restored when the scope ends.
#pragma once

#include <signal.h>
#include <sys/resource.h>

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    ok_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    oldSignal_ = ::signal(SIGXFSZ, SIG_IGN);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, oldSignal_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  bool Set() const { return ok_; }

 private:
  rlimit saved_{};
  sighandler_t oldSignal_ = SIG_DFL;
  bool ok_ = false;
};
