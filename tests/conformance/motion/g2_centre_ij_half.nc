(A clockwise half circle by its centre I J, then a counter-clockwise one back.)
G21 G90 G17 G0 X0 Y0 Z2
G1 Z-1 F300
G2 X20 Y0 I10 J0 F600
G3 X0 Y0 I-10 J0
G0 Z10
M30
