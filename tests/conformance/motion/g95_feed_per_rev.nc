(Feed per revolution, as lathe-minded posts write it: a short move.)
G21 G90 G0 X10 Y10 Z2
S1000 M3
G95 G1 X10.2 F0.1
G94 G0 Z10
M5
M30
