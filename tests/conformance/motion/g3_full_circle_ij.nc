(A full circle: the end point is the start, the centre by I.)
G21 G90 G17 G0 X30 Y20 Z2
G1 Z-1 F300
G3 X30 Y20 I-10 J0 F600
G0 Z10
M30
