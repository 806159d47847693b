(differs: spaces-in-numbers)
(SPACES INSIDE A NUMBER, AS OLD TAPES HAVE THEM)
G90 G21 G17
G0 X 1 0 . 5 Y - 2 . 2 5 Z 5
G1 X 2 0 F 3 0 0
M30
