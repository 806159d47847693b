// The toolpath view of the main screen: queued and executed motion nodes
// projected into a 745 x 461 memory device, with a depth index per pixel
// deciding which segment shows where.
//
// Threads: the program-run thread (preview segments, SimView_Init before a
// prepared run) and the control loop (executed segments) draw; neither takes
// the kit lock. gSimViewMutex covers the cells, the palette and the view
// state for one whole Init or DrawSegment, and pixels go into the device under
// the device's own mutex (lock order: view mutex, then device mutex). The GUI
// thread copies the device with GUI_MEMDEV_WriteAt (kit lock, then device
// mutex) and reads only gSimMemDev and the tool pixel, both atomics.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "platform/kit/GUI.h"

struct SegmentNode;

inline constexpr int SIMVIEW_WIDTH = 745;
inline constexpr int SIMVIEW_HEIGHT = 461;
inline constexpr int SIMVIEW_CELLS = SIMVIEW_WIDTH * SIMVIEW_HEIGHT;
// Most iterations one arc may take; longer arcs are cut there (logged once
// per run). About a millisecond of drawing.
inline constexpr int64_t SIMVIEW_ARC_BUDGET = 65536;
// Arc words in pixels are limited to this magnitude, so the squared radius
// and the midpoint decisions stay far inside 64 bits.
inline constexpr int64_t SIMVIEW_ARC_COORD_LIMIT = int64_t{1} << 30;

using SimVec = std::array<double, 3>;

extern std::atomic<GUI_MEMDEV_Handle> gSimMemDev;  // created once, never deleted
extern std::mutex gSimViewMutex;
// Guarded by gSimViewMutex: cells (colour last drawn; low byte = depth index),
// allocated once at the first Init (null while that failed: the view is inert).
extern uint32_t* gSimDepth;
extern std::array<GUI_COLOR, 256> gSimPalette;
extern int gSimMode;  // parameter 245 as the last Init took it (0..2)
extern double gSimScale;
extern SimVec gSimBox;
extern SimVec gSimOffset;
extern std::array<SimVec, 3> gSimRot;
extern SimVec gSimRotMin;
extern SimVec gSimRotMax;
extern SimVec gSimExtent;
// Pixel of the start of the last segment drawn, inside the view.
extern std::atomic<int> gSimToolX;
extern std::atomic<int> gSimToolY;

// Projects one motion node into the toolpath view and draws it; nothing for
// no node or a special node, and nothing (one logged line per run) for a
// node whose projection is not finite. Called by the line planner on the
// program-run thread (preview runs) and by the control loop; takes the view
// mutex and the device's mutex, never the kit lock, and does not allocate.
void SimView_DrawSegment(const SegmentNode* node);

// Sets the view up from parameters 245, 254..263 and clears it: cells, the
// palette and the device (black, whatever the calling thread's background).
// Called at start-up on the GUI thread and by the program-run thread after it
// read a program's PosFile. The device and the cells are allocated at the
// first call only; later calls clear them under the view mutex.
void SimView_Init();

// Rasterisers in view pixels (callers hold gSimViewMutex and have the device
// selected; DrawSegment does both). A line from (x0, y0) with depth index d0
// over the steps (dx, dy, dd); feed 0 draws in the rapid colour.
void SimView_RasterLine(int x0, int y0, int d0, int dx, int dy, int dd, int feed);
// An arc from the pixel (x0, y0) whose start and end relative to its centre
// are (as, bs) and (ae, be) in the plane's pixels, with travel pixels along the
// plane's normal; dir 1 counter-clockwise; plane 0 XY, 1 XZ, 2 YZ.
void SimView_RasterArc(int x0, int y0, int d0, int as, int bs, int ae, int be, int travel, int dir, int plane,
                       double depthMin, double depthMax);

// Called with every node DrawSegment is given (not null, not special) before
// it is drawn, on the drawing thread and outside the view mutex; the host
// batch runner keeps the planned path this way. Null: none.
using SimViewDrawHook = void (*)(const SegmentNode* node);
void SimView_SetDrawHook(SimViewDrawHook hook);
