(An arc whose end lies 0.004 mm off the circle, as a post rounds it.)
(differs: arc-end-onto-circle)
G21 G90 G17 G0 X0 Y10 Z2
G1 Z-1 F300
G2 X10.004 Y0 I0 J-10 F600
G0 Z10
M30
