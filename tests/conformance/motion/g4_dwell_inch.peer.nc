(The peer's G4 P counts seconds: the same quarter second.)
G20 G90 G0 X1. Y1. Z0.2
G4 P0.25
G0 Z1.
M30
