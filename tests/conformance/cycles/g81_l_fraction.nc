(L with a fraction: not a repeat count)
G90 G17 G21 G54
G91 G99 G81 X10 Z-5 R-8 L2.5 F200
G90 G80
M30
