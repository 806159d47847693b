(G84 with the spindle turning counter-clockwise: a right-hand tap)
(differs: spindle-check)
G90 G17 G21 G54
S500 M4
G99 G84 X10 Y10 Z-12 R3 F500
G80
M5
M30
