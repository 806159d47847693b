(G91 with R above the start Z: up to R first, the bottom counted from R)
G90 G17 G21 G54
G0 X0 Y0 Z1
S1000 M3
G91 G99 G81 X20 Y10 Z-6 R2 F200
G90 G80
G0 Z10
M5
M30
