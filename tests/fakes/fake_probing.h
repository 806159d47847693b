#pragma once

// Centre that a scripted result 1 of Probe_CircleCentre answers.
void FakeProbe_SetCentre(float cx, float cy);
