(G92, then G54 named again: moves in G54 afterwards.)
(differs: g92-work-set)
G21 G90 G54 G0 X10 Y20 Z5
G92 X0 Y0
G54 G0 X10 Y10
M30
