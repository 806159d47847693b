(A rapid that carries an F, as some posts write it: the F is for later feeds.)
G21 G90 G0 X10 Y10 Z5 F300
G1 X20
M30
