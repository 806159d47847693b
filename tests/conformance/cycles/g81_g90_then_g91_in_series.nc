(A G90 series goes on under G91: X steps on, the levels stay as they were)
(differs: g91-keeps-levels)
G90 G17 G21 G54
G0 X0 Y0 Z10
S1000 M3
G99 G81 X10 Y10 Z-3 R2 F200
G91 X15
G90 G80
G0 Z10
M5
M30
