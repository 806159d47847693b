(G91 with L: a row of four holes 10 mm apart, R and Z counted incrementally)
G90 G17 G21 G54
G0 X0 Y0 Z10
S1000 M3
G91 G99 G81 X10 Y5 Z-6 R-8 L4 F200
G90 G80
G0 Z10
M5
M30
