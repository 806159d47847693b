(Home through a point given in program coordinates, all three axes.)
(differs: g28-z-first)
G21 G90 G0 X10 Y20 Z5
G28 X30 Y40 Z20
M30
