(Inches and incremental words, arcs by I J.)
G20 G91 G17 G0 X1. Y1.
G1 Z-1. F100.
G3 X0.5 Y0.5 I0 J0.5
G2 X0.5 Y-0.5 I0.5 J0
G90 G0 Z0
M30
