(rs274 writes WHILE ... DO1 ... END1 as o101 while ... o101 endwhile)
G21 G17 G90 G54 G0 X0 Y0 Z1.
#1 = 0
o101 while [#1 LT 4]
G0 X[#1 * 5.] Y[#1 * 5. / 2]
G1 Z-0.1 F200.
G0 Z1.
#1 = [#1 + 1]
o101 endwhile
M30
