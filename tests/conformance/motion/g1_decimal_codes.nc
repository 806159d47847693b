(Codes written with leading zeros, as some posts do.)
G21 G90 G00 X10. Y10. Z5.
G01 Z-1. F300.
G02 X20. Y0. R10.
G03 X30. Y10. R10.
G00 Z10.
M30
