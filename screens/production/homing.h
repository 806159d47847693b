// Homing, go-to-zero and work-zero operations of the production screen's
// menus, which posted keys also ask for.
#pragma once

// Homing of axis n (0..4), or of all axes when n is gAxisCount; the
// operation keeps its own busy and run guards. GUI thread.
void Homing_RunAxis(int n);
// Move to the work zero of all axes (count: gAxisCount). GUI thread.
void Homing_GoToZero(int count);
// Work zero of all axes at the current position. GUI thread.
void Homing_SetWorkZeroAll(int count);
