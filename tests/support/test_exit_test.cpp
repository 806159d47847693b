// What a test program's exit says to ctest and ./test: 77 only for a run
// with a skipped case and no failure (ctest reports it as skipped), 1 for a
// failure or for a filter that ran nothing, 0 for a clean pass. The cases
// run this program again on its disabled probe cases, as ctest runs it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// The probes: run only when a child is asked for disabled cases.
TEST(DISABLED_Probe, Passes) { SUCCEED(); }
TEST(DISABLED_Probe, Skips) { GTEST_SKIP() << "tool missing"; }
TEST(DISABLED_Probe, Fails) { ADD_FAILURE() << "planted failure"; }

struct ChildRun {
  int exitCode = -1;
  std::string output;
};

ChildRun RunProbes(const std::string& filter) {
  // This program's own path: in the shell, /proc/self/exe is the shell.
  static const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const std::string command = "'" + self + "' --gtest_also_run_disabled_tests '--gtest_filter=" + filter + "' 2>&1";
  ChildRun run;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
  const int status = ::pclose(pipe);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

TEST(TestExit, ExitCodeSaysWhatRan) {
  struct Case {
    const char* filter;
    int exitCode;
    const char* says;  // a line the run prints, or ""
  };
  for (const Case c : {Case{"DISABLED_Probe.Passes", 0, ""},
                       Case{"DISABLED_Probe.Skips", 77, "skipped: DISABLED_Probe.Skips: tool missing"},
                       Case{"DISABLED_Probe.Passes:DISABLED_Probe.Skips", 77, "skipped: DISABLED_Probe.Skips"},
                       Case{"DISABLED_Probe.Skips:DISABLED_Probe.Fails", 1, ""},
                       Case{"DISABLED_Probe.Fails", 1, ""},
                       Case{"DISABLED_Probe.NoSuchCase", 1, "no test ran"}}) {
    SCOPED_TRACE(c.filter);
    const ChildRun run = RunProbes(c.filter);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.output;
    if (*c.says != '\0') {
      EXPECT_NE(run.output.find(c.says), std::string::npos) << run.output;
    }
  }
}

}  // namespace
