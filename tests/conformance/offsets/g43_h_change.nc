(One length, then another without G49 between.)
G21 G90 G0 X10 Y10 Z50
G43 H1 Z25.
G43 H2 Z25.
G49 G0 Z50.
M30
