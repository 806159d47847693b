(Z home through a point 20 mm above the part; X and Y stay.)
G21 G90 G0 X10 Y20 Z5
G28 Z20
G0 X0 Y0
M30
