(The same square written incrementally, as a subprogram-free hand program.)
G21 G90 G0 X10 Y10 Z2
G91 G1 Z-3 F200
X30 F600
Y20
X-30
Y-20
G0 Z12
G90 G0 X0 Y0
M30
