(Cutter compensation left around the outside of a square, D1: radius 3.)
(differs: cutter-comp)
G21 G90 G17 G0 X-10 Y-10 Z2
G1 Z-1 F300
G41 D1 G1 X0 Y0 F600
Y20
X20
Y0
X0
G40 G1 X-10 Y-10
G0 Z10
M30
