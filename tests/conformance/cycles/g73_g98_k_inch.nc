(G73 in inches under G98 with K0.01, the peer's own back-off)
G20 G17 G90 G54
G0 X0 Y0 Z0.5
S1200 M3
G98 G73 X0.5 Y0.5 Z-0.3 R0.1 Q0.12 K0.01 F200.
X1.
G80
M5
G21
M30
