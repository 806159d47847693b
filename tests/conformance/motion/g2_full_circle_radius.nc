(A full circle asked for by R: the end is the start.)
(differs: arc-full-circle-r)
G21 G90 G17
G2 X150 Y100 R10 F600
M30
