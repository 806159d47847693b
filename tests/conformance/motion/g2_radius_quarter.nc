(A clockwise quarter arc by its radius.)
G21 G90 G17 G0 X0 Y10 Z2
G1 Z-1 F300
G2 X10 Y0 R10 F600
G0 Z10
M30
