(A hand programmer's tool change: T2 and M6 on their lines, G43 with its H.)
G21 G90 G0 X10 Y10 Z50
T2
M6
G43 H2 Z30.
G1 Z2 F300
G49 G0 Z50
M30
