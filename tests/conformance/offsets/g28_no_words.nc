(G28 alone: every axis straight home.)
(differs: g28-z-first)
G21 G90 G0 X10 Y20 Z5
G28
M30
