(Units switched mid-program, absolute and incremental.)
G21 G90 G0 X12.7 Y12.7 Z5.08
G20 X1. Y1.
G21 G1 X30.48 F500
G20 G91 X0.5
G21 Y5.08
G90 G0 Z10.16
M30
