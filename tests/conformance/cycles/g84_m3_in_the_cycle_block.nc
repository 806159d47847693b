(G84 with the spindle started in the tapping block itself, after an M5)
G90 G17 G21 G54
G0 X0 Y0 Z10
S500 M5
G99 G84 X10 Y10 Z-12 R3 F500 M3
G80
G0 Z10
M5
M30
