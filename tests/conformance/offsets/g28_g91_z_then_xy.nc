(A post's header: Z home first, then X and Y home.)
G21 G90 G0 X10 Y20 Z5
G28 G91 Z0.
G28 G91 X0. Y0.
G90
M30
