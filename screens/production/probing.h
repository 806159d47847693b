// Probing, centre finding and work zero of the production screen's menus.
#pragma once

#include <array>

// Probe softkey with its cell index. GUI thread.
void Probe_Command(int index);
// Text input callback of the tool number probe key 2 asks for. GUI thread.
void Probe_ToolNumberCb(int ok, const char* text);
// Centre-finding softkey with its cell index; the procedure follows the
// softkey menu shown (18 two points per axis, 19 three points). GUI thread.
void Probe_CentreFind(int index);

// Centre of the circle through three points (perpendicular bisectors, single
// precision): 1 with the centre in cx, cy; 0 when two points coincide or all
// lie on one line (cx, cy untouched). Any thread.
int Probe_CircleCentre(float x1, float y1, float x2, float y2, float x3, float y3, float& cx, float& cy);

// Touched points and centres of the centre-finding pages: X1, X2, Xmid, Y1,
// Y2, Ymid, and x1, y1, x2, y2, x3, y3, cx, cy. GUI thread.
extern float gCentreTwoPoint[6];
extern float gCentreThreePoint[8];
// Step of the Z fine adjustment, index 0..4 into ZFineSteps.
inline constexpr std::array<float, 5> ZFineSteps{0.01f, 0.1f, 0.5f, 1.0f, 5.0f};
extern int gZFineStepIndex;
