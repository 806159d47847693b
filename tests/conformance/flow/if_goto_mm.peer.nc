(rs274 has no GOTO: the jump back is an o-word loop, the skips are o-word ifs)
G21 G17 G90 G54 G0 X0 Y0 Z1.
#5 = 0
o110 do
#5 = [#5 + 1]
G1 X[#5 * 5.] F600.
o110 while [#5 LT 2]
G1 Y5.
o120 if [#5 NE 2]
G0 X99. Y99.
o120 endif
G0 X0 Y0
M30
