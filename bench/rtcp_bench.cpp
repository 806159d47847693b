// Speed of the tool-centre-point transforms (transforms per second for each
// structure) and of the walk of a line (steps per second, every step queued).
// "--small" runs a few thousand of each, as the test run does.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/machine/machine_state.h"
#include "planner/rtcp_transform.h"
#include "planner/seg_plan.h"
#include "tests/fakes/fake_plan_para.h"

namespace {

long gQueued = 0;

double Seconds(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Fields not set here keep the defaults of RtcpPose.
RtcpPose Pose(double x, double y, double z, double a, double b) {
  RtcpPose p;
  p.x = x; p.y = y; p.z = z; p.a = a; p.b = b;
  p.toolLength = 100;
  p.active.store(1);
  return p;
}

struct Family {
  const char* name;
  int32_t p30;
};

// The A and B entries are common to all structures; the branches add to them, and for 376 and 378
// the third B offset of 80 is replaced by 100.
RtcpGeometry Geometry(int32_t p30) {
  RtcpGeometry g;
  g.machineType = RTCP_MACHINE_TYPE_BASE + p30;
  g.step = 0.01;
  g.offset[RTCP_A] = {5, -10, -60};
  g.axisDir[RTCP_A] = {1, 0, 0};
  g.offset[RTCP_B] = {0, 0, 80};
  g.axisDir[RTCP_B] = {0, 0, 1};
  if (p30 == 3) {
    g.offset[RTCP_X][1] = 100;
    g.offset[RTCP_Y][1] = 100;
  } else if (p30 == 376 || p30 == 378) {
    g.offset[RTCP_X] = {0, 50, 300};
    g.offset[RTCP_Y] = {0, 0, 400};
    g.offset[RTCP_Z] = {0, 30, 350};
    g.offset[RTCP_B][2] = 100;
    g.offset[RTCP_C] = {15, 0, -20};
  }
  return g;
}

}  // namespace

// Counts instead of queuing.
StepResult Plan_EnqueueLine(int32_t, const AxisTable&, AxisTable&, int32_t, int32_t, double, double, const BlockState&) {
  // Always reports success, so the walk is never told to wait for queue room and its time holds no
  // queue work.
  ++gQueued;
  return STEP_DONE;
}

int main(int argc, char** argv) {
  bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
  const int transforms = small ? 20000 : 2000000;
  // Matches the five pulsesPerUnit values below and the five axes of the line's start and end.
  gAxisCount = 5;
  gFakePlanPara.pulsesPerUnit = {1000, 1000, 1000, 10000, 10000};

  const Family families[] = {{"pass-through", 0}, {"A", 146}, {"B", 121}, {"C", 116},
                             {"D", 3},            {"E", 376}, {"F", 378}};
  std::vector<RtcpPose> poses;
  // The poses are built before the clock starts. Both angles change sign on the way, a at t = 1/3
  // and b at t = 0.8, so the transforms see positive and negative tilts.
  for (int i = 0; i < 1000; ++i) {
    double t = i / 1000.0;
    poses.push_back(Pose(250 + 100 * t, 80 - 60 * t, 300 + 50 * t, 30 * t - 10, 20 - 25 * t));
  }
  for (const Family& f : families) {
    gFakePlanPara.rtcp = Geometry(f.p30);
    Rtcp_UseGeometry();
    // Written directly into the working state, hence after Rtcp_UseGeometry.
    if (f.p30 == 3) gRtcp.axes[RTCP_Y].axisPos = -1;
    double sink = 0;
    int failed = 0;
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < transforms; ++i) {
      // A copy, so the shift of x below does not add up in the shared poses when they come round
      // again.
      RtcpPose p = poses[static_cast<size_t>(i) % poses.size()];
      if (f.p30 == 3) p.x -= 200;  // inside the two-link arm's reach
      // The sum is printed as the checksum, which keeps the compiler from dropping the transforms
      // as unused.
      sink += Rtcp_Transform(p)[0];
      failed += gRtcp.status != 0;
    }
    double s = Seconds(t0);
    std::printf("rtcp_bench: %-12s %12.0f transforms/s (%d unreachable, checksum %g)\n", f.name, transforms / s,
                failed, sink);
  }

  // One long line of structure A, every step queued.
  gFakePlanPara.rtcp = Geometry(146);
  // Overrides the step of 0.01 from Geometry before Rtcp_Enable; the full run takes ten times as
  // many steps over the same line.
  gFakePlanPara.rtcp.step = small ? 0.01 : 0.001;
  std::array<double, 5> start{20, 10, 5, 0, 0};
  Rtcp_Enable(start);
  CompSegment line;
  line.kind = 1;
  line.motion = 1;
  line.feed = 1000;
  // From the start the first three axes move by 40, -40 and 20, a distance of 60, while both
  // rotary axes turn as well.
  line.end = {60, -30, 25, 45, 75};
  auto t0 = std::chrono::steady_clock::now();
  int32_t r = Rtcp_StartLine(line);
  double s = Seconds(t0);
  // Rounded up, so a remainder counts as one more step: a length of 60.005 at 0.01 gives 6001.
  double steps = std::ceil(gRtcp.pose.lineLength / gRtcp.step);
  std::printf("rtcp_bench: walk %.0f steps, %ld nodes: %.0f steps/s (result %d)\n", steps, gQueued, steps / s, r);
  return r == 0 ? 0 : 1;
}
