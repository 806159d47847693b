(G84 tapping M6 x 1 at 500 rpm: F = pitch x S)
(differs: tap-reversal)
G90 G17 G21 G54
G0 X0 Y0 Z10
S500 M3
G99 G84 X10 Y10 Z-12 R3 F500
X30
G80
G0 Z10
M5
M30
