(G53 without G0 or G1 while an arc code is in force, then words alone; the peer refuses the block as an arc without centre.)
G21 G90 G17 G2
G53 Z-10.
X30 Y30
M30
