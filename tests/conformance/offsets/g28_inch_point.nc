(Inch words for the intermediate point of G28.)
G20 G90 G0 X1. Y0.5 Z0.2
G28 Z1.
M30
