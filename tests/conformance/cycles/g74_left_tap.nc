(G74 left-hand tapping: the spindle counter-clockwise into the hole)
G90 G17 G21 G54
G0 X0 Y0 Z10
S500 M4
G99 G74 X10 Y10 Z-12 R3 F500
G80
G0 Z10
M5
M30
