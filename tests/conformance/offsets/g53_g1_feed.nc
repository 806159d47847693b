(A move in machine coordinates at the feed.)
G21 G90 G0 X10 Y20 Z5
G53 G1 X-100. Y-50. F800
G1 X20
M30
