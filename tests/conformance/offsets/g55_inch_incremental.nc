(A work set change under inches and incremental words.)
G20 G90 G55 G0 X1. Y1. Z1.
G91 G1 X0.5 F100
G54
G1 Y0.5
G90 G0 Z2.
M30
