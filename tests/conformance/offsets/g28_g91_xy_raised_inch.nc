(Incremental G28 through a point 0.1 inch off in X, under inches.)
G20 G90 G0 X1. Y1. Z0.2
G91 G28 X0.1 Y0
G90
M30
