(G82 spot drilling: a dwell of half a second at the bottom)
G90 G17 G21 G54
G0 X0 Y0 Z10
S1500 M3
G99 G82 X10 Y10 Z-1 R2 P0.5 F150
X20
G80
G0 Z10
M5
M30
