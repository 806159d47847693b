(G83 under G91 and G99: a row of three pecked holes, Q and K kept; K the peer's own gap)
(rs274 takes no K in G83: its gap is 0.254 mm, the K given here)
G90 G17 G21 G54
G0 X0 Y0 Z10
S1200 M3
G91 G99 G83 X8 Y-4 Z-7 R-7 Q3 L3 F150
G90 G80
G0 Z10
M5
M30
