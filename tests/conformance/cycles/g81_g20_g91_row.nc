(Inch words under G91 with L: a row of holes 0.5 in apart)
G90 G17 G20 G54
G0 X0 Y0 Z0.4
S1000 M3
G91 G98 G81 X0.5 Z-0.2 R-0.3 L3 F200.
G90 G80
M5
G21
M30
