(A cycle block without X and Y: the hole where the tool stands)
G90 G17 G21 G54
G0 X15 Y5 Z10
S1000 M3
G98 G81 Z-3 R2 F200
G80
M5
M30
