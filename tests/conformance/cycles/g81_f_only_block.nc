(A block with only F within a series: a new feed for the next hole)
G90 G17 G21 G54
G0 X0 Y0 Z10
S1000 M3
G99 G81 X10 Y10 Z-3 R2 F200
F100
X20
G80
G0 Z10
M5
M30
