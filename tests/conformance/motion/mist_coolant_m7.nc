(Mist coolant on, a move, all coolant off.)
G21 G90 G0 X10 Y10 Z10
M7
G1 Z0 F300
M9
M30
