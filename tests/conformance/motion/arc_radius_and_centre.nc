(An arc given both a radius and a centre.)
G21 G90 G17
G2 X160 Y90 R10 I0 J-10 F600
M30
