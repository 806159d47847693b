(Incremental arc ends by radius: a row of half-circle bumps.)
G21 G90 G17 G0 X0 Y0 Z2
G1 Z-1 F300
G91 G3 X10 Y0 R5 F600
G3 X10 Y0 R5
G2 X10 Y0 R5
G90 G0 Z10
M30
