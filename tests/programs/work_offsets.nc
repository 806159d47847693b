%
(Work coordinate sets G54..G59; a program write of a set's parameter.)
G90 G54 G1 X1 Y1 F3000
G55 X1 Y1
G56 X0 Y0
G57 X0 Y0
G58 X0 Y0
#825 = -7
G58 X0 Y0
G59 X0 Y0 Z0
