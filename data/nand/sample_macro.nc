%
(Sample: six holes on a 30 mm bolt circle. A WHILE loop walks the circle)
(and calls the peck-drilling subprogram O100 once per hole with G65, whose)
(argument words become its locals: X #1, Y #2, Z #3, R #10, Q #14, F #16.)
G90 G17 G21 G40 G49 G54
G0 Z5
M3 S6000
#1 = 0 (holes drilled)
#2 = 6 (holes on the circle)
#3 = 15 (bolt circle radius)
WHILE [#1 LT #2] DO1
#4 = 30 + #1 * 360 / #2 (angle of this hole)
G65 P100 X[#3 * COS[#4]] Y[#3 * SIN[#4]] Z-4 R1 Q1.5 F600
#1 = #1 + 1
END1
#100 = #1 (kept for the operator: holes drilled)
G0 Z5
M5
G0 X0 Y0
M30
O100
(Peck drilling to Z #3 in pecks of #14, back to R #10 after each peck.)
G0 X#1 Y#2
G0 Z#10
#20 = 0
WHILE [#20 GT #3] DO2
#20 = #20 - #14
IF [#20 GE #3] GOTO 10
#20 = #3
N10 G1 Z#20 F#16
G0 Z#10
END2
M99
