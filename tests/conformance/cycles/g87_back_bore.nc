(G87 back boring: from R below the part up to Z)
G90 G17 G21 G54
G0 X0 Y0 Z10
S800 M3
G98 G87 X10 Y10 Z-5 R-20 P0.5 Q1 F100
G80
M5
M30
