(Z home through a point 5 mm above where it stands, under incremental words.)
G21 G90 G0 X10 Y20 Z5
G91 G28 Z5.
G90
M30
