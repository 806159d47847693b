(G92 Z0 with a tool length in force: the tip's place becomes Z0, nothing moves.)
G21 G90 G0 X10 Y10
G43 H1 Z25.
G92 Z0
G0 Z0
G1 Z-2 F300
G49 G53 G0 Z0
M30
