(A local shift of 10 mm in X and Y, a move, the shift cancelled.)
G21 G90 G0 X0 Y0 Z5
G52 X10 Y10
G0 X5 Y5
G52 X0 Y0
G0 X5 Y5
M30
