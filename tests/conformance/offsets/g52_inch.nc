(A local shift given in inches.)
G20 G90 G0 X0 Y0 Z1.
G52 X1. Y0.5
G0 X0.5 Y0.5
G52 X0 Y0
G0 X0.5 Y0.5
M30
