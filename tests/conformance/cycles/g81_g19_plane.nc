(A drilling cycle under G19)
(differs: cycle-plane)
G90 G19 G21 G54
S1000 M3
G99 G81 Y10 Z5 X-3 R2 F200
G80
G17
M5
M30
