(rs274 writes the two-argument ATAN as ATAN[a]/[b])
G21 G17 G91 G54 G0 X0 Y0 Z0
#1 = ATAN[1]/[1]
#2 = 0.5
G1 X[#2 * COS[#1]] Y[#2 * SIN[#1]] F400.
G1 X-#2 Y[-#2 * 2]
G0 Z-0.05
G90 G0 X0 Y0
M30
