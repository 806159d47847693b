(A cycle after a G0 without Z: the earlier series' bottom does not carry over)
(differs: refused-early)
G90 G17 G21 G54
G0 X0 Y0 Z10
S1000 M3
G99 G81 X10 Y10 Z-3 R2 F200
G0 Z10
G81 X20 R2 F200
G80
M5
M30
