(A block with only S within a series: a new speed for the next hole)
G90 G17 G21 G54
G0 X0 Y0 Z10
S1000 M3
G98 G81 X10 Y10 Z-3 R2 F200
S1500
X20
G80
M5
M30
