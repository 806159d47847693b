%
(Tool-centre-point lines around an ordinary arc: the arc runs as it stands,)
(and the second line starts at the arc's end, not where the first line left)
(the walk. With A and B at 0 the structure's transform is the identity.)
G90 G17 G1 X0 Y0 Z-5 A0 B0 F3000
#1994 = 1
G1 X10 Y0
G2 X20 Y0 I5 J0
G1 X20 Y10
#1994 = 0
