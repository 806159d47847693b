(G76 fine boring: orient at the bottom, shift Q off the wall, out)
(rs274's G76 is a lathe thread: the same fine boring written out; the)
(orientation M19 stops this mill's spindle, M5 there)
G90 G17 G21 G54
G0 X0 Y0 Z10
S800 M3
G0 X10 Y10
Z2
G1 Z-15 F100
G4 P0.5
M5
G0 X10.2
Z10
X10
M3
M5
M30
