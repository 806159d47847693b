(Tool length H2, 25.5 mm, under inches.)
G20 G90 G0 X1. Y1.
G43 H2 Z1.
G1 Z0 F100
G49 G0 Z2.
M30
