(R below the bottom: refused before the hole's first move)
G90 G17 G21 G54
G98 G81 X10 Y10 Z-2 R-8 F600
G80
M30
