(Incremental rapids along one axis at a time.)
G21 G90 G0 X10 Y10 Z10
G91 G0 Z-5
X5
Z-4
G90 G0 Z20
M30
