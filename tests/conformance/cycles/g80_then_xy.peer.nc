(G80 ends the series: the X Y block after it moves without drilling)
(rs274 leaves no motion code after G80: G80 leaves G1 in force here)
G90 G17 G21 G54
G0 X0 Y0 Z10
S1000 M3
G98 G81 X10 Y10 Z-3 R2 F200
G80
G1 X30 Y5
M5
M30
