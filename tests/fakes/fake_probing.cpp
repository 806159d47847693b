// Fake of the probing module: the work-zero keys are recorded; the circle
// centre records each call and answers a scripted result
// ("Probe_CircleCentre": 0 none, 1 the centre set by FakeProbe_SetCentre);
// unscripted, the circumcentre in double precision.
#include "tests/fakes/fake_probing.h"

#include <cmath>

#include "screens/production/main_screen.h"
#include "screens/production/probing.h"
#include "tests/fakes/call_log.h"

namespace {
float gCentreX = 0.0f;
float gCentreY = 0.0f;
}  // namespace

void FakeProbe_SetCentre(float cx, float cy) {
  gCentreX = cx;
  gCentreY = cy;
}

int Probe_CircleCentre(float x1, float y1, float x2, float y2, float x3, float y3, float& cx, float& cy) {
  FakeCalls_Record("Probe_CircleCentre", {x1, y1, x2, y2, x3, y3});
  const int scripted = FakeCalls_Result("Probe_CircleCentre", -1);
  if (scripted == 0) return 0;
  if (scripted == 1) {
    cx = gCentreX;
    cy = gCentreY;
    return 1;
  }
  const double ax = x1, ay = y1, bx = x2, by = y2, qx = x3, qy = y3;
  const double d = 2.0 * (ax * (by - qy) + bx * (qy - ay) + qx * (ay - by));
  if (std::fabs(d) < 1e-9) return 0;
  const double a2 = ax * ax + ay * ay, b2 = bx * bx + by * by, c2 = qx * qx + qy * qy;
  cx = static_cast<float>((a2 * (by - qy) + b2 * (qy - ay) + c2 * (ay - by)) / d);
  cy = static_cast<float>((a2 * (qx - bx) + b2 * (ax - qx) + c2 * (bx - ax)) / d);
  return 1;
}

void MainScr_SetWorkZero(int index) { FakeCalls_Record("MainScr_SetWorkZero", {static_cast<double>(index)}); }
