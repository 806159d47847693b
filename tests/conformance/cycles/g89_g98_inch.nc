(G89 in inches under G98: dwell at the bottom, fed out)
(differs: g89-out)
G20 G17 G90 G54
G0 X0 Y0 Z0.4
S800 M3
G98 G89 X0.5 Y0.5 Z-0.5 R0.1 P0.3 F100.
G80
M5
G21
M30
