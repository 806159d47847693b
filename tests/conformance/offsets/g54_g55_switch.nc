(Two work sets: a point in G54, the same words in G55, back to G54.)
G21 G90 G54 G0 X10 Y10 Z5
G55 X10 Y10
G54 X10 Y10
M30
