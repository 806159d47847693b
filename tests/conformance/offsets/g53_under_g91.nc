(G53 while incremental words are in force: refused, the words could be read either way.)
G21 G91
G53 G0 Z-10.
G90 G0 X30
M30
