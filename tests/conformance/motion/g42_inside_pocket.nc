(Cutter compensation right inside a square pocket, D1, with an arc corner.)
(differs: cutter-comp)
G21 G90 G17 G0 X10 Y10 Z2
G1 Z-1 F300
G42 D1 G1 X0 Y5 F600
Y20
G2 X5 Y25 R5
G1 X20
Y0
X0
Y5
G40 G1 X10 Y10
G0 Z10
M30
