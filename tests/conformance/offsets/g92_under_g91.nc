(G92 while incremental words are in force: its words are still positions.)
G21 G90 G0 X10 Y20 Z5
G91 G92 X0 Y0
G90 G1 X10 F600
M30
