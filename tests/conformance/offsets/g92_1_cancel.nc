(G92.1 to cancel any G92 offset, as a post's safe start writes it.)
(differs: g92-1)
G21 G90
G92.1
G0 X10 Y20 Z5
M30
