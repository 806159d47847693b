(Inverse time feed, as four-axis posts write it.)
(differs: g93)
G21 G90
G93 G1 X160 F60
G94 G0 Z70
M30
