(Inch words of G53: machine Z-0.5 inch.)
G20 G90 G0 X1. Y1. Z0.2
G53 G0 Z-0.5
G0 X2.
M30
