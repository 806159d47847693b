(L0: the cycle block takes the words of the series, works no hole)
G90 G17 G21 G54
S1000 M3
G99 G81 X10 Y10 Z-3 R2 L0 F200
X20 Y10 L1
G80
G0 Z10
M5
M30
