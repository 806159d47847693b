(G86 without a dwell P)
(rs274 wants a P in G86: P0, no dwell, as here without P)
G90 G17 G21 G54
S800 M3
G98 G86 X10 Y10 Z-15 R2 P0 F100
G80
M5
M30
