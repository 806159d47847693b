(Z up to the reference point, as posts end a tool's work: only Z moves.)
G21 G90 G0 X10 Y20 Z5
G91 G28 Z0.
G90
M30
