(G81 then G83 in one series, the G83 without R and Z)
(differs: peck-clearance)
G90 G17 G21 G54
G0 X0 Y0 Z10
S1000 M3
G98 G81 X10 Y10 Z-3 R2 F200
G83 X20 Q1
G80
M5
M30
