(G88 with the spindle stopped)
(differs: spindle-check)
G90 G17 G21 G54
S800 M5
G98 G88 X10 Y10 Z-15 R2 P1 F100
G80
M30
