(The tool change lift posts write: machine Z-10 at rapid, then on in program coordinates.)
G21 G90 G0 X10 Y20 Z5
G53 G0 Z-10.
G0 X30 Y30
M30
