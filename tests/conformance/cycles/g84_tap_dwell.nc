(G84 with a dwell P at the bottom)
(differs: tap-reversal)
G90 G17 G21 G54
G0 X0 Y0 Z10
S500 M3
G99 G84 X10 Y10 Z-12 R3 P0.5 F500
G80
G0 Z10
M5
M30
