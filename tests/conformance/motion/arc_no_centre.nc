(An arc with an end point but neither centre nor radius.)
G21 G90 G17
G2 X160 Y110 F600
G1 X170 Y100
M30
