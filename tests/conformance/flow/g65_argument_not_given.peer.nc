(rs274 has no G65: o200 is called with the words as its numbered parameters, #1 X, #10 R)
G21 G17 G90 G54 G0 X0 Y0 Z5.
o200 sub
G1 X#1 Y[#10 + 1] F500.
o200 endsub
o200 call [10.] [0] [0] [0] [0] [0] [0] [0] [0] [3.]
o200 call [20.]
M30
