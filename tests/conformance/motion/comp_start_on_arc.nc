(Cutter compensation switched on in an arc block.)
(differs: comp-start-arc)
G21 G90 G17
G41 D1 G2 X160 Y90 I0 J-10 F600
G40 G1 X150 Y100
M30
