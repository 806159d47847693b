(G92 under inches: the tool stands at X1 inch.)
G20 G90 G0 X1. Y1. Z0.2
G92 X1.
G1 X2. F100
M30
