(G86 with the spindle stopped: the bar would be fed in standing still)
(differs: spindle-check)
G90 G17 G21 G54
S800 M5
G98 G86 X10 Y10 Z-15 R2 P0.5 F100
G80
M30
