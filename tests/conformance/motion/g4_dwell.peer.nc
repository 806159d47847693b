(The peer's G4 P counts seconds: the same half second.)
G21 G90 G0 X10 Y10 Z2
G1 Z-1 F300
G4 P0.5
G1 X20
M30
