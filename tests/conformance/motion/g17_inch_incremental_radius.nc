(The XY plane under inches and incremental words: arcs by R, one the long way.)
G20 G90 G17 G0 X1. Y1. Z0.2
G91 G2 X0.5 Y-0.5 R0.5 F100
G3 X-0.5 Y0.5 R-0.5
G90 G0 Z1.
M30
