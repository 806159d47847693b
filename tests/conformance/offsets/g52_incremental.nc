(A local shift with incremental moves after it.)
G21 G90 G0 X0 Y0 Z5
G52 X20
G0 X0
G91 G1 X5 Y5 F500
G90 G52 X0
G0 X0 Y0
M30
