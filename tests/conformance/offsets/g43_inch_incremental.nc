(Tool length H2 switched on under inches and incremental words.)
G20 G90 G0 X1. Y1. Z1.
G91 G43 H2 Z-0.5
G1 Z-0.1 F100
G90 G49 G0 Z2.
M30
