(The YZ plane under inches and incremental words.)
G20 G90 G19 G0 X1. Y0 Z0.5
G91 G2 Y0.5 Z-0.5 J0.5 K0 F100
G3 Y0.5 Z0.5 R0.5
G90 G17 G0 Z1.
M30
