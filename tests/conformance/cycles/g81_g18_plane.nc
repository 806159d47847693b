(A drilling cycle under G18)
(differs: cycle-plane)
G90 G18 G21 G54
S1000 M3
G99 G81 X10 Z5 Y-3 R2 F200
G80
G17
M5
M30
