(G92, a move, G92 again at the new point.)
G21 G90 G0 X10 Y20 Z5
G92 X0 Y0
G1 X10 F600
G92 X0
G1 X10
M30
