(Cutter compensation switched on in an arc block.)
(The peer takes the cutter diameter from the line: G41.1 D6 is D1's radius 3.)
G21 G90 G17
G41.1 D6 G2 X160 Y90 I0 J-10 F600
G40 G1 X150 Y100
M30
