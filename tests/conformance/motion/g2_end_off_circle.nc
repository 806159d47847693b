(An arc whose end lies 2 mm off its circle: a wrong centre.)
G21 G90 G17
G2 X162 Y100 I0 J-10 F600
G0 Z10
M30
