(G53 without G0 or G1 while G0 is in force, then a block of words alone.)
G21 G90 G0 X10 Y20 Z5
G53 Z-10.
X30 Y30
M30
