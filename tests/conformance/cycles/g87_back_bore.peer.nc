(G87 back boring: from R below the part up to Z)
(rs274's G87 takes I, J, K: the same back boring written out; the)
(orientation M19 stops this mill's spindle, M5 there)
G90 G17 G21 G54
G0 X0 Y0 Z10
S800 M3
G0 X10 Y10
M5
G0 X11
Z-20
X10
M3
G1 Z-5 F100
G4 P0.5
M5
G0 X11
Z10
X10
M3
M5
M30
