%
(An arc with both centre offsets and R: error 53.)
G90 G17 G1 X0 Y0 F3000
G2 X10 Y0 I5 R5
#50 = 1
