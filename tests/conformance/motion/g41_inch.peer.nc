(The peer takes the cutter diameter from the line, in inches: 6 mm.)
(Cutter compensation under inches: D1's radius stays 3 mm.)
G20 G90 G17 G0 X-0.4 Y-0.4 Z0.1
G1 Z-0.04 F100
G41.1 D0.236220472 G1 X0 Y0
Y1.
X1.
Y0
X0
G40 G1 X-0.4 Y-0.4
G0 Z0.4
M30
