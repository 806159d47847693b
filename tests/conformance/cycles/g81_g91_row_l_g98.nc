(G91 G98 with L: each hole of the row returns to the start Z)
G90 G17 G21 G54
G0 X0 Y0 Z10
S1000 M3
G91 G98 G81 X-12 Z-6 R-8 L3 F200
G90 G80
M5
M30
