(A dwell of half a second between two feeds; here P counts milliseconds.)
G21 G90 G0 X10 Y10 Z2
G1 Z-1 F300
G4 P500
G1 X20
M30
