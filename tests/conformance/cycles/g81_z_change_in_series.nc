(A later block of the series gives a new bottom and a new R)
(differs: rise-first)
G90 G17 G21 G54
G0 X0 Y0 Z10
S1000 M3
G99 G81 X10 Y10 Z-3 R2 F200
X20 Z-6
Y20 R4
Z-2
G80
G0 Z10
M5
M30
