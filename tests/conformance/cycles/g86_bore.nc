(G86 boring: feed in, dwell, spindle stop, rapid out, spindle on again)
G90 G17 G21 G54
G0 X0 Y0 Z10
S800 M3
G98 G86 X10 Y10 Z-15 R2 P0.5 F100
G80
M5
M30
