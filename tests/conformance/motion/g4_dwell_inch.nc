(A dwell under inches: P is time, never scaled.)
G20 G90 G0 X1. Y1. Z0.2
G4 P250
G0 Z1.
M30
