(rs274 has no G65: o200 is called with the words as its numbered parameters, #1 X, #2 Y, #10 R)
G21 G17 G90 G54 G0 X0 Y0 Z1.
o200 sub
G0 X[#1 - #10] Y[#2 - #10]
G1 Z-0.1 F300.
X[#1 + #10]
Y[#2 + #10]
X[#1 - #10]
Y[#2 - #10]
G0 Z1.
o200 endsub
o200 call [4.] [0.5] [0] [0] [0] [0] [0] [0] [0] [0.2]
o200 call [-3.] [1.5] [0] [0] [0] [0] [0] [0] [0] [0.4]
M30
