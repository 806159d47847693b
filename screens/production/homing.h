// Homing, go-to-zero and work-zero operations of the production screen's
// menus, which posted keys also ask for. n names one axis (0..gAxisCount-1),
// all axes (gAxisCount) or none (-1: nothing happens).
#pragma once

// Homing of axis n, or of all axes, by the machine builder's macro; keeps
// its own busy and readiness guards. GUI thread.
void Homing_RunAxis(int n);
// All axes: runs the go-to-zero macro; one axis: opens the go-to value
// entry of the production screen. GUI thread.
void Homing_GoToZero(int n);
// All axes: the work zero of the active set at the current position (or
// the card counters preset under machine coordinates); one axis: opens the
// set-zero value entry. GUI thread.
void Homing_SetWorkZeroAll(int n);
