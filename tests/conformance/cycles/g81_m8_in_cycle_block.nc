(A cycle block that also switches the coolant on, after an earlier series: coolant first, then the hole with its own R and Z)
G90 G17 G21 G54
G0 X0 Y0 Z10
S1000 M3
G99 G81 X10 Y10 Z-3 R2 F200
G80
G81 X20 Z-8 R-1 M8
X30
G80
M9
M5
M30
