(rs274 writes WHILE ... DO1 as o101 while; the endwhile is missing as the END is)
G21 G17 G90 G54
#1 = 0
o101 while [#1 LT 2]
#1 = [#1 + 1]
G0 X10.
M30
