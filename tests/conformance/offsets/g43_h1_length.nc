(Tool length H1, 10 mm: the tool tip at the programmed Z.)
G21 G90 G0 X10 Y10
G43 H1 Z25.
G1 Z-1 F300
G0 Z25.
G49 G0 Z50.
M30
