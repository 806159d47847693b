(G74 with the spindle turning clockwise: a left-hand tap)
(differs: spindle-check)
G90 G17 G21 G54
S500 M3
G99 G74 X10 Y10 Z-12 R3 F500
G80
M5
M30
