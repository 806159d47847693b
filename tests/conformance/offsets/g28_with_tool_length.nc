(Z home with a tool length in force.)
G21 G90 G0 X10 Y10
G43 H1 Z20.
G91 G28 Z0.
G90 G49
M30
