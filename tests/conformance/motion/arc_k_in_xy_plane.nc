(An arc in the XY plane with a K word, as a careless post writes it.)
G21 G90 G17
G2 X160 Y90 I0 J-10 K0 F600
M30
