(G83 in inches: Q the peck depth in inches)
(differs: peck-clearance)
G20 G17 G90 G54
G0 X1. Y0.5 Z0.2
S1200 M3
G98 G83 X1. Y0.5 Z-0.3 R0.04 Q0.1 F200.
G80
M5
G21
M30
