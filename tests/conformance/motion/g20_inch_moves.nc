(An inch program: straight moves and an arc in inches.)
G20 G90 G17 G0 X0.5 Y0.5
Z0.1
G1 Z-0.04 F100.
X1.5 F100.
G2 X2. Y1. R0.5
G1 Y1.5
G0 Z1.
M30
