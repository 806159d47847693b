(A cycle started with the tool below R: up to R before it moves in X Y)
G90 G17 G21 G54
G0 X0 Y0 Z10
G1 Z-1 F300
S1000 M3
G99 G81 X10 Y10 Z-5 R2 F200
X20
G80
G0 Z10
M5
M30
