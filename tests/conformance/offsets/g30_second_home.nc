(The second reference point through a point, as some posts end with.)
(differs: g30)
G21 G90
G30 X10 Y20 Z5
M30
