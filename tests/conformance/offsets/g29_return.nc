(differs: g29)
(Home through a point with G28, then back through it to a new point with G29.)
G21 G90 G0 X10 Y20 Z5
G28 Z30
G29 X40 Y40 Z5
M30
