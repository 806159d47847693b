(rs274 needs brackets around an assignment's expression; the rest is the same)
G20 G17 G90 G54 G0 X0 Y0 Z1.
#1 = 2.
#100 = [#1 * 1.5 + 0.5]
#[#1 + 100] = [-2 * 3 / 4]
G1 X#100 Y#102 F500.
G1 X[SQRT[9] + ABS[-0.5]] Y[SIN[30] * 2]
G1 X[COS[60] + TAN[45]] Y[FIX[2.7]]
G1 X[FUP[2.2]] Y[1 + [2 EQ 1 + 1] + [3 GT 2] + [3 LE 2]]
G1 X[[1 NE 2] + [2 GE 2] + [1 LT 2]]
G0 Z1.
M30
