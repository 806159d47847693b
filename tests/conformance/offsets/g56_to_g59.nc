(Each of the work sets G56 to G59 in turn, all at machine zero on this machine.)
G21 G90 G56 G0 X-10 Y-10 Z-5
G57 X-20
G58 Y-20
G59 Z-10
G54 G0 Z50
M30
