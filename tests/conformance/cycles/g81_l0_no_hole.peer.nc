(L0: the cycle block takes the words of the series, works no hole)
(rs274 refuses L0: the block that drills, with the words L0 gave)
G90 G17 G21 G54
S1000 M3
G99 G81 X20 Y10 Z-3 R2 F200
G80
G0 Z10
M5
M30
