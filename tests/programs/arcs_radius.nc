%
(Arcs given by R: R >= 0 takes the arc of at most 180 degrees, R < 0 the)
(longer one; a full circle with I; a helix.)
G90 G17 G1 X0 Y0 Z0 F2400
G2 X10 Y0 R5
G3 X15 Y5 R5
G3 X20 Y10 R-5
G2 X20 Y10 I-5 J0
G3 X20 Y10 Z-4 I-5
