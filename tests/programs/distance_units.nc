%
(G90 absolute and G91 incremental distances, G20 inch and G21 millimetre words.)
G90 G21 G1 X10 Y10 F3000
G91 X5 Y-2.5
X-5
G90 G20 X1 Y0.5
G91 X0.1
G21 G90 Z-3
G91 Z-1 Y1.3
G90
