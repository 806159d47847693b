// Probing, centre finding and work zero of the production screen's menus.
#pragma once

#include <array>

// Probe softkey with its cell index. GUI thread.
void Probe_Command(int index);
// Text input callback of the tool number probe key 2 asks for. GUI thread.
void Probe_ToolNumberCb(int ok, const char* text, int = 0);
// Centre-finding softkey with its cell index; the procedure follows the
// softkey menu shown (18 two points per axis, 19 three points). GUI thread.
void Probe_CentreFind(int index);

// Centre of the circle through three points (perpendicular bisectors, single
// precision): 1 with the centre in cx, cy; 0 when two points coincide or all
// lie on one line (cx, cy untouched). Any thread.
int Probe_CircleCentre(float x1, float y1, float x2, float y2, float x3, float y3, float& cx, float& cy);

// Touched points and centres of the centre-finding pages, kept in the
// screen's record: value i of X1, X2, Xmid, Y1, Y2, Ymid (two points per
// axis) and of x1, y1, x2, y2, x3, y3, cx, cy (three points); 0 for an i
// outside. GUI thread.
inline constexpr int CENTRE_TWO_POINT_VALUES = 6;
inline constexpr int CENTRE_THREE_POINT_VALUES = 8;
float MainScr_CentreTwoPoint(int i);
float MainScr_CentreThreePoint(int i);
// Step of the Z fine adjustment, index 0..4 into ZFineSteps (the screen's
// record; the setter arranges a case).
inline constexpr std::array<float, 5> ZFineSteps{0.01f, 0.1f, 0.5f, 1.0f, 5.0f};
int MainScr_ZFineStep();
void MainScr_SetZFineStep(int index);
