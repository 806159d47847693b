(G98 with R above the start Z: the tool rises to R first, returns to R)
G90 G17 G21 G54
G0 X0 Y0 Z3
S1000 M3
G98 G81 X10 Y10 Z-3 R6 F200
X20
G80
G0 Z20
M5
M30
