(A motion code stays in force: words alone move at the last code.)
G21 G90 G0 X10 Y10 Z5
X20
G1 Y20 F400
X30
G0 Y30
M30
