(G43 H1 in a block without Z: the length comes with the next Z move.)
G21 G90 G0 X10 Y10 Z30
G43 H1
G0 X20
Z5
G49 G0 Z30
M30
