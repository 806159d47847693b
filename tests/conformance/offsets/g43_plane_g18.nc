(Tool length H1 under the XZ plane: the length still along the spindle, Z.)
G21 G90 G18 G0 X10 Y10
G43 H1 Z25.
G1 Z0 F300
G2 X20 Z-10 R10
G17 G49 G0 Z50.
M30
