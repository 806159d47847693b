// Probing, centre finding and work zero of the production screen's menus.
#pragma once

// Probe softkey with its cell index. GUI thread.
void Probe_Command(int index);
// Centre-finding softkey with its cell index. GUI thread.
void Probe_CentreFind(int index);

// Centre of the circle through three points (perpendicular bisectors, single
// precision): 1 with the centre in cx, cy; 0 when two points coincide or all
// lie on one line (cx, cy untouched). Any thread.
int Probe_CircleCentre(float x1, float y1, float x2, float y2, float x3, float y3, float& cx, float& cy);
