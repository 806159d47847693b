(A full circle under incremental words: no end words, the centre by I.)
G21 G90 G17 G0 X30 Y20 Z2
G91 G1 Z-3 F300
G2 I-10 F600
G90 G0 Z10
M30
