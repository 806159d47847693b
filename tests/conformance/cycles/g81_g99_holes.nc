(G81 under G99: four holes, each later hole by a bare X or Y block)
G90 G17 G21 G40 G49 G54
G0 X0 Y0 Z10
S1000 M3
G99 G81 X10 Y10 Z-3 R2 F200
X20
Y20
X10
G80
G0 Z10
M5
M30
