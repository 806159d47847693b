(Tool length switched on under incremental words: G43 H4, 40 mm, with a Z step.)
G21 G90 G0 X10 Y10 Z5
G91 G43 H4 Z-2.
G1 Z-1 F300
G90 G49 G0 Z50.
M30
