(G0 before G53 in the block: the same lift.)
G21 G90 G0 X10 Y20 Z5
G0 G53 Z-10.
X30 Y30
M30
