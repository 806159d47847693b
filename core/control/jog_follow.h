// The handwheel follow: each control tick turns the handwheel count into a
// distance move of the selected axis, extends a running move while the wheel
// turns on, and stops an axis that runs on without the wheel (see jog.h).
#pragma once

#include "core/control/jog.h"

// One step of the handwheel follow for the selected axis (-1 none) with scale
// pulses per handwheel count. Control-loop thread, every tick in handwheel
// mode; takes gJogMutex; may block 20 ms in a decelerating stop.
void Jog_HandwheelFollow(int axis, double scale);
