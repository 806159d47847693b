(Arcs in the XZ plane: G2 then G3 by centre, a profile seen from the front.)
G21 G90 G18 G0 X0 Y0 Z10
G1 Z0 F300
G2 X10 Z-10 I10 K0 F600
G3 X20 Z0 I0 K10
G17 G0 Z10
M30
