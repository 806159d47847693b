(G91 row started with the tool below R: up to R once, then the row)
G90 G17 G21 G54
G0 X0 Y0 Z10
G1 Z0 F300
S1000 M3
G91 G98 G81 X10 Z-4 R2 L3 F200
G90 G80
G0 Z10
M5
M30
