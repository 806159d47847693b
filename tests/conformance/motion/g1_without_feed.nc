(A feed move before any F was given.)
(differs: start-feed)
G21 G90
G1 X160
M30
