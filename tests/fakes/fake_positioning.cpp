// Recording fake of the positioning moves: the input-stop move logs its
// arguments (distances X..B, speed, input, level, mode, option), writes the
// scripted stop point into parameters 380+ and answers -1 unless scripted.
#include "core/machine/param_table.h"
#include "core/control/positioning.h"
#include "tests/fakes/call_log.h"
#include "tests/fakes/fake_positioning.h"

std::array<double, AXIS_MAX> gFakeProbeStopPoint{};

int32_t Jog_InputStopMove(const std::array<double, AXIS_MAX>& d, float speed, int32_t input, int32_t level,
                          int32_t mode, int32_t option) {
  FakeCalls_Record("Jog_InputStopMove", {d[0], d[1], d[2], d[3], d[4], static_cast<double>(speed),
                                         static_cast<double>(input), static_cast<double>(level),
                                         static_cast<double>(mode), static_cast<double>(option)});
  const int r = FakeCalls_Result("Jog_InputStopMove", -1);
  if (r == -1) {
    for (int a = 0; a < gAxisCount.load() && a < AXIS_MAX; ++a) Param_Set(380 + a, gFakeProbeStopPoint[static_cast<size_t>(a)]);
  }
  return r;
}

// Logged with its five distances; answers its scripted result (0 when none).
int32_t Jog_MoveResume(const std::array<double, AXIS_MAX>& d) {
  FakeCalls_Record("Jog_MoveResume", {d[0], d[1], d[2], d[3], d[4]});
  return FakeCalls_Result("Jog_MoveResume");
}

// Logged with the distances X..B; answers its scripted result.
int32_t Jog_MoveResumeChecked(const std::array<double, AXIS_MAX>& d) {
  FakeCalls_Record("Jog_MoveResumeChecked", {d[0], d[1], d[2], d[3], d[4]});
  return FakeCalls_Result("Jog_MoveResumeChecked");
}

// Logged with the distances X..B and the speed; answers its scripted result.
int32_t Jog_MoveToPositions(const std::array<double, AXIS_MAX>& d, double speed) {
  FakeCalls_Record("Jog_MoveToPositions", {d[0], d[1], d[2], d[3], d[4], speed});
  return FakeCalls_Result("Jog_MoveToPositions");
}
