(The bottom at the R level: the hole has no depth)
G90 G17 G21 G54
G0 X0 Y0 Z10
S1000 M3
G99 G81 X10 Y10 Z2 R2 F200
G80
G0 Z10
M5
M30
