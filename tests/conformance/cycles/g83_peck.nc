(G83 peck drilling: pecks of 2.5 mm to 8 mm deep, back to R each time)
(differs: peck-clearance)
G90 G17 G21 G54
G0 X0 Y0 Z10
S1200 M3
G98 G83 X10 Y10 Z-8 R2 Q2.5 F150
X25
G80
M5
M30
