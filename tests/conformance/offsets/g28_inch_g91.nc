(An inch post's ending: Z home, then X and Y.)
G20 G90 G0 X1. Y0.5 Z0.2
G91 G28 Z0.
G28 X0. Y0.
G90
M30
