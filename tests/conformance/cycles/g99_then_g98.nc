(G99 holes, then G98 within the series: back to the Z where it began)
(differs: rise-first)
G90 G17 G21 G54
G0 X0 Y0 Z10
S1000 M3
G99 G81 X10 Y10 Z-3 R2 F200
X20
G98 X30
Y20
G80
M5
M30
