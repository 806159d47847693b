(Absolute and incremental words in turn, the mode switching in moving blocks.)
G21 G90 G0 X5 Y5 Z5
G91 G1 X10 F500
G90 Y20
G91 X-5 Y-5 Z-2
G90 G0 Z10
M30
