(G53 without G0 or G1 while G1 is in force: the move at the feed.)
G21 G90 G0 X10 Y20 Z5
G1 X20 F600
G53 Z-10.
G1 X30
M30
