(Blocks after M2 are never run.)
G21 G90 G0 X10 Y10 Z10
G1 X20 F500
M2
G0 X50 Y50
