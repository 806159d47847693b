(A post's tool change: T2, M6, then G43 with H2.)
G21 G90 G0 X10 Y10 Z50
T2
M6
G43 H2 Z25.
G1 Z0 F300
G49 G53 G0 Z0
M30
