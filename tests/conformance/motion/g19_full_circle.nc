(A full circle in the YZ plane by its centre J.)
G21 G90 G19 G0 X5 Y20 Z0
G3 J-10 K0 F600
G17 G0 Z10
M30
