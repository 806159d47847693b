(A helix: a full turn down 2 mm, as a thread mill or a helical ramp.)
G21 G90 G17 G0 X30 Y20 Z2
G1 Z0 F300
G2 X30 Y20 Z-2 I-10 J0 F600
G0 Z10
M30
