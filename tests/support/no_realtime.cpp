// Giving up real-time scheduling for a test and its children (see
// no_realtime.h).
#include "tests/support/no_realtime.h"

#include <cstdlib>

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

void Test_RefuseRealtime() {
  ::unsetenv("CNC_REALTIME");
  const rlimit none{0, 0};
  ::setrlimit(RLIMIT_RTPRIO, &none);
  // What a child executed as root may hold is bounded by this set.
  ::prctl(PR_CAPBSET_DROP, CAP_SYS_NICE, 0, 0, 0);
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (::syscall(SYS_capget, &header, data) != 0) return;
  constexpr unsigned kWord = CAP_SYS_NICE / 32;
  constexpr unsigned kBit = 1u << (CAP_SYS_NICE % 32);
  data[kWord].effective &= ~kBit;
  data[kWord].permitted &= ~kBit;
  data[kWord].inheritable &= ~kBit;
  ::syscall(SYS_capset, &header, data);
}
