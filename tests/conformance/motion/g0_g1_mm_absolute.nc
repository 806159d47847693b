(Straight moves in millimetres, absolute: a rapid over the part, down, a feed square.)
G21 G90 G17
G0 X10 Y10
Z2
G1 Z-1 F200
X40 F600
Y30
X10
Y10
G0 Z10
M30
