(The XZ plane under inches and incremental words, arcs by R and by I K.)
G20 G90 G18 G0 X1. Y0.5 Z0.5
G91 G2 X0.5 Z-0.5 R0.5 F100
G3 X0.5 Z0.5 I0 K0.5
G90 G17 G0 Z1.
M30
