(G84 in inches under G98: an M6 tap, F the pitch in mm times S)
(differs: tap-reversal)
G20 G17 G90 G54
G0 X0 Y0 Z0.5
S400 M3
G98 G84 X1. Y0.5 Z-0.5 R0.12 F400.
G80
M5
G21
M30
