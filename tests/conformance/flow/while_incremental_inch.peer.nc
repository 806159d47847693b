(rs274 writes WHILE ... DO ... END as o-word loops)
G20 G17 G90 G54 G0 X0 Y0 Z1.
#2 = 0
o101 while [#2 LT 2]
#3 = 0
o102 while [#3 LT 3]
G91 G1 X0.2 F500.
#3 = [#3 + 1]
o102 endwhile
G1 X[-3 * 0.2] Y0.2
G90
#2 = [#2 + 1]
o101 endwhile
G0 X0 Y0
M30
