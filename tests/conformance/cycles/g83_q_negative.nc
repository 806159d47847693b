(G83 with a negative peck depth)
(differs: q-negative)
G90 G17 G21 G54
G98 G83 X10 Y10 Z-8 R2 Q-2 F150
G80
M30
