(G99 G81 holes, then G98 G83 in the same series: back to the Z where the series began)
(differs: rise-first)
G90 G17 G21 G54
G0 X0 Y0 Z10
S1000 M3
G99 G81 X10 Y10 Z-3 R2 F200
G98 G83 X20 Z-6 R2 Q3 K0.254
G80
M5
M30
