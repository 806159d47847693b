%
(Tool-centre-point mode, #1994, on a table-table machine [parameter 30 = 146]:)
(B turns the table about Z while the tip stays at X10 Y0 Z-5, so X and Y)
(follow on a circle. #1994 = 0 then hands the interpreter the positions)
(where the axes stand: the incremental move after it starts there.)
G90 G17 G1 X10 Y0 Z-5 A0 B0 F3000
#1994 = 1
G1 B90 F3000
#1994 = 0
#60 = #880
#61 = #881
#64 = #884
G91 G1 X1
G90
