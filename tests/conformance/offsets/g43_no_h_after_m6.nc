(A tool change to T2, then G43 without H: the tool in the spindle's length.)
G21 G90 G0 X10 Y10 Z50
T2
M6
G43 Z25.
G1 Z0 F300
G49 G0 Z50.
M30
