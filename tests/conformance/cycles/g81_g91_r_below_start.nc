(G91: R 3 mm below the start Z, the bottom 5 mm below R, one hole)
G90 G17 G21 G54
G0 X0 Y0 Z5
S1000 M3
G91 G98 G81 X20 Y10 Z-5 R-3 F200
G90 G80
M5
M30
