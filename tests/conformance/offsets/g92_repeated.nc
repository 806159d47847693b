(Two G92 in a row: the second sets the origin again, nothing moves.)
G21 G90 G0 X10 Y20 Z5
G92 X0 Y0
G92 X5
G1 X10 F600
M30
