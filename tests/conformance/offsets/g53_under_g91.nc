(G53 while incremental words are in force: its words are machine positions.)
(differs: g53-incremental)
G21 G91
G53 G0 Z-10.
G90 G0 X30
M30
