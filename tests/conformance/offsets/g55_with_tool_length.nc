(Work set G55 and a tool length together.)
G21 G90 G55 G0 X10 Y10
G43 H4 Z20.
G1 Z0 F300
G49 G54 G0 Z50
M30
