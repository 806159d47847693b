(A helix in the XZ plane: the turn advances along Y.)
G21 G90 G18 G0 X20 Y0 Z0
G2 X20 Z0 Y5 I-10 K0 F600
G17 G0 Z10
M30
