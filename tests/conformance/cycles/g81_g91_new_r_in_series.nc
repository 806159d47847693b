(G91 series: a later block gives a new R, counted from where the tool stands)
(differs: rise-first)
G90 G17 G21 G54
G0 X0 Y0 Z10
S1000 M3
G91 G99 G81 X10 Z-5 R-8 F200
X10 R-1 Z-4
G90 G80
G0 Z10
M5
M30
