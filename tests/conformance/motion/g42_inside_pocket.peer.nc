(The peer takes the cutter diameter from the line: G42.1 D6 is D1's radius 3.)
G21 G90 G17 G0 X10 Y10 Z2
G1 Z-1 F300
G42.1 D6 G1 X0 Y5 F600
Y20
G2 X5 Y25 R5
G1 X20
Y0
X0
Y5
G40 G1 X10 Y10
G0 Z10
M30
