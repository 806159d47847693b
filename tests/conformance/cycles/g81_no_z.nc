(A first cycle block without Z)
G90 G17 G21 G54
G99 G81 X10 Y10 R2 F600
G80
M30
