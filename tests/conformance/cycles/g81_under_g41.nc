(A drilling cycle with the cutter compensation still on)
(differs: refused-early)
G90 G17 G21 G54
G0 X0 Y0 Z10
G41 D1 G1 X5 Y0 F500
G81 X10 Y10 Z-3 R2 F200
X20
G80
G40 G1 X30 Y20
M30
