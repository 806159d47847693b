(A helix of two turns written with P, the number of turns, as thread mills do.)
(differs: arc-turns-p)
G21 G90 G17
G2 X150 Y100 Z50 I-10 J0 P2 F600
M30
