(G73 chip breaking: pecks of 3 mm, a short back-off between them)
(differs: peck-clearance)
G90 G17 G21 G54
G0 X0 Y0 Z10
S1200 M3
G99 G73 X10 Y10 Z-10 R1 Q3 F150
G80
G0 Z10
M5
M30
