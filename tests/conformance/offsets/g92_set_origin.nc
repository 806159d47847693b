(G92: the point where the tool stands becomes X0 Y0; then a square from there.)
G21 G90 G0 X10 Y20 Z5
G92 X0 Y0
G1 X10 F600
Y10
G0 X0 Y0
M30
