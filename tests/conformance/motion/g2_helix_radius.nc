(A quarter helix by radius: down 1 mm while turning.)
G21 G90 G17 G0 X0 Y10 Z2
G1 Z0 F300
G2 X10 Y0 Z-1 R10 F600
G0 Z10
M30
