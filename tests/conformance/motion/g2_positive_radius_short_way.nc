(The same end as the negative-radius arc, R positive: the short way round.)
G21 G90 G17 G0 X10 Y0 Z2
G1 Z-1 F300
G3 X0 Y10 R10 F600
G0 Z10
M30
