(A G83 after G80 without Q: the earlier series' peck depth does not carry over)
(differs: refused-early)
G90 G17 G21 G54
G0 X0 Y0 Z10
S1000 M3
G98 G83 X10 Y10 Z-8 R2 Q2 F200
G80
G83 X20 Z-8 R2 F200
G80
M5
M30
