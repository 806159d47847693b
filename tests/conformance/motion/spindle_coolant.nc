(Spindle and coolant switched between moves, as posts write them.)
G21 G90 G0 X10 Y10 Z10
S3000 M3
M8
G1 Z-1 F300
M9
M5
S1500 M4
G1 X20
M5
M30
