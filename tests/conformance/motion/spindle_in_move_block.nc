(Spindle and coolant words in the blocks that move, as posts merge them.)
G21 G90 G0 X10 Y10 Z10 S2000 M3
G1 Z0 F300 M8
G0 Z10 M9
G0 X0 Y0 M5
M30
