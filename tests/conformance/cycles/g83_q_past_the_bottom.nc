(G83 with a peck deeper than the hole: one peck to Z)
G90 G17 G21 G54
G0 X0 Y0 Z10
S1200 M3
G98 G83 X10 Y10 Z-2 R1 Q5 F150
G80
M5
M30
