(A first cycle block without R)
G90 G17 G21 G54
G99 G81 X10 Y10 Z-2 F600
G80
M30
