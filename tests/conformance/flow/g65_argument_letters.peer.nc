(rs274 has no G65: o300 is called with the words as its numbered parameters, #11 and #13 unused)
G21 G17 G90 G54 G0 X0 Y0 Z5.
o300 sub
G1 X[#1 + #7] Y[#2 + #8] Z[#3 + #9] F#16
G1 X[#10 + #12 + #14] Y[#15 + #17 + #18]
G0 Z5.
o300 endsub
o300 call [1.] [2.] [-1.] [0] [0] [0] [3.] [4.] [0.5] [2.] [0] [1.] [0] [1.5] [2.5] [400.] [3.] [2.]
M30
