// The whole pipeline in virtual time: programs run as main runs through the
// real interpreter, planner, streaming thread and control loop on the
// simulated card, with the lockstep clock (tests/support/virtual_rig). Per
// program it prints
// - the cycle time on the card (first record begun to the end record, to the
//   control loop's 10 ms) against a lower bound from the same limits: the
//   shortest rest-to-rest motion over the program's whole path length with
//   the feed, the largest acceleration the planner may use and the jerk,
//   corners ignored; on an arc the speed is capped at sqrt(a r) with the arc
//   acceleration a (parameter 75); the ratio says what the planning costs;
// - the wall-clock seconds the simulation took per simulated second.
// The parameters are the shipped set (data/nand/params.txt) with the rig's
// changes (work set 1 at machine zero, no switching delays).
//
//   run_bench            all programs at full length
//   run_bench --small    short versions (./test runs this)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/machine/plan_para.h"
#include "platform/paths.h"
#include "tests/fakes/lockstep_clock.h"
#include "tests/support/virtual_rig.h"

namespace fs = std::filesystem;

namespace {

struct BenchProgram {
  std::string name;
  std::string text;
  double length = 0;  // path length, units (0: no bound)
  double feed = 0;    // units per minute
  double radius = 0;  // arcs of this radius: centripetal speed cap
};

// Shortest time of a rest-to-rest move of length L with speed v, acceleration
// a and jerk j (a third-order profile: jerk phases, constant acceleration,
// cruise). When L is too short to reach v, the peak speed is lowered until
// the two ramps just meet.
double RampTime(double v, double a, double j, double& distance) {
  const double t = v >= a * a / j ? v / a + a / j : 2 * std::sqrt(v / j);
  distance = v * t / 2;  // the ramp is symmetric about v/2
  return t;
}

double MinMoveTime(double L, double v, double a, double j) {
  double d = 0;
  double t = RampTime(v, a, j, d);
  if (2 * d <= L) return 2 * t + (L - 2 * d) / v;
  double lo = 0, hi = v;
  for (int i = 0; i < 100; ++i) {
    const double mid = (lo + hi) / 2;
    RampTime(mid, a, j, d);
    (2 * d <= L ? lo : hi) = mid;
  }
  t = RampTime(lo, a, j, d);
  return 2 * t;
}

std::string Header() { return "%\nG90 G17 G21 G40 G49 G54\nG0 X0 Y0 Z0\n"; }

std::vector<BenchProgram> Programs(bool small) {
  const double k = small ? 0.1 : 1.0;
  std::vector<BenchProgram> out;
  char line[96];
  {
    const double L = 200 * k;
    std::snprintf(line, sizeof line, "G1 X%.3f F6000\n", L);
    out.push_back({"one line", Header() + line, L, 6000});
  }
  // Full circles from the origin (no lead-in), centre at (r, 0).
  for (double feed : {1000.0, 3000.0}) {
    for (double r : {1.0, 10.0, 50.0}) {
      const int circles = small ? 1 : 5;
      std::string t = Header();
      std::snprintf(line, sizeof line, "G3 X0 Y0 I%g J0 F%g\n", r, feed);
      for (int c = 0; c < circles; ++c) t += line;
      char name[48];
      std::snprintf(name, sizeof name, "circles r%g F%g", r, feed);
      out.push_back({name, t, circles * 2 * std::numbers::pi * r, feed, r});
    }
  }
  {
    // Collinear short moves: the look-ahead must carry the speed through.
    const int n = static_cast<int>(200 * k);
    std::string t = Header() + "G1 F3000\n";
    for (int i = 1; i <= n; ++i) {
      std::snprintf(line, sizeof line, "X%.1f\n", i * 0.1);
      t += line;
    }
    out.push_back({"200 x 0.1 mm collinear", t, n * 0.1, 3000});
  }
  {
    // A circle of radius 10 as 1000 chords written by a CAM system.
    const int n = small ? 100 : 1000;
    std::string t = Header() + "G1 F3000\n";
    for (int i = 1; i <= n; ++i) {
      const double a = 2 * std::numbers::pi * i / n;
      std::snprintf(line, sizeof line, "X%.4f Y%.4f\n", 10 - 10 * std::cos(a), 10 * std::sin(a));
      t += line;
    }
    out.push_back({"1000-chord circle r10", t, n * 2 * 10 * std::sin(std::numbers::pi / n), 3000});
  }
  {
    // Rows of 10 mm joined by 1 mm steps: 90-degree corners.
    const int rows = static_cast<int>(40 * k);
    std::string t = Header() + "G1 F3000\n";
    for (int r = 0; r < rows; ++r) {
      std::snprintf(line, sizeof line, "X%d\nY%d\n", r % 2 == 0 ? 10 : 0, r + 1);
      t += line;
    }
    out.push_back({"zigzag, 90-degree corners", t, rows * 11.0, 3000});
  }
  if (!small) {
    for (const char* name : {"sample_pocket.nc", "sample_surface.nc"}) {
      std::ifstream in(fs::path(VirtualRig::SourceDir()) / "data" / "nand" / name);
      std::string t((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      out.push_back({name, t, 0, 0});
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const bool small = argc > 1 && std::strcmp(argv[1], "--small") == 0;
  const fs::path root = fs::temp_directory_path() / ("run_bench_" + std::to_string(::getpid()));
  int status = 0;
  const std::vector<BenchProgram> programs = Programs(small);
  for (size_t i = 0; i < programs.size(); ++i) {
    const BenchProgram& p = programs[i];
    fs::remove_all(root);
    fs::create_directories(root);
    Path_SetRoot(root.string());
    Path_PrepareSandbox();
    VirtualRig rig;
    if (std::string e = rig.Start(); !e.empty()) {
      std::fprintf(stderr, "rig: %s\n", e.c_str());
      return 1;
    }
    {
      std::ofstream(Path_Map("/mnt/nand1-1/bench.nc")) << p.text;
    }
    const int64_t wakeups0 = LockstepClock_Wakeups();
    const auto t0 = std::chrono::steady_clock::now();
    const RigRun run = rig.Run("/mnt/nand1-1/bench.nc", ModeRequest::ProgramRun, 3600, 600);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const int64_t wakeups = LockstepClock_Wakeups() - wakeups0;
    const std::vector<std::string> messages = VirtualRig::MessagesFrom(run.firstMessage);
    const PlanPara pp = PlanPara_Current();
    rig.Stop();

    std::printf("%-27s card %8.3f s", p.name.c_str(), run.cardSeconds);
    if (p.length > 0) {
      double v = std::min(p.feed, 8000.0) / 60.0;
      if (p.radius > 0) {
        v = std::min(v, std::sqrt((pp.arcAccel > 1e-9 ? pp.arcAccel : pp.polylineacc) * p.radius));
        if (pp.arcSpeedFactor > 0) v = std::min(v, pp.arcSpeedFactor * std::sqrt(p.radius / 5) / 60.0);
      }
      const double a = std::max(pp.polylineacc, pp.nodeAccel);
      const double bound = MinMoveTime(p.length, v, a, pp.jerk);
      std::printf(", bound %8.3f s, ratio %5.2f", bound, run.cardSeconds / bound);
    } else {
      std::printf(", %-31s", "");
    }
    std::printf("; wall %.3f s, %.3f wall s per simulated s, %lld hand-overs\n", wall,
                run.seconds > 0 ? wall / run.seconds : 0.0, static_cast<long long>(wakeups));
    if (!run.ended || !messages.empty()) {
      if (!run.ended) std::printf("  did not end\n");
      for (const std::string& m : messages) std::printf("  message: %s\n", m.c_str());
      status = 1;
    }
    if (i == 0) {
      std::printf("  limits: acceleration %.0f (lines and corners %.0f, nodes %.0f, arcs %.0f), jerk %.0f, T %.4f s, "
                  "start speed %.0f, pulses per unit X %.0f Y %.0f Z %.0f\n",
                  std::max(pp.polylineacc, pp.nodeAccel), pp.polylineacc, pp.nodeAccel, pp.arcAccel, pp.jerk, pp.period,
                  pp.startSpeed, pp.pulsesPerUnit[0], pp.pulsesPerUnit[1], pp.pulsesPerUnit[2]);
    }
  }
  std::printf("stall advances of the lockstep clock: %lld\n", static_cast<long long>(LockstepClock_StallAdvances()));
  fs::remove_all(root);
  return status;
}
