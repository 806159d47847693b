(A full circle written without end words, as hand programmers write it.)
G21 G90 G17 G0 X30 Y20 Z2
G1 Z-1 F300
G2 I-10 J0 F600
G0 Z10
M30
