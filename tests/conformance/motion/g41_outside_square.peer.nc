(The peer takes the cutter diameter from the line: G41.1 D6 is D1's radius 3.)
G21 G90 G17 G0 X-10 Y-10 Z2
G1 Z-1 F300
G41.1 D6 G1 X0 Y0 F600
Y20
X20
Y0
X0
G40 G1 X-10 Y-10
G0 Z10
M30
