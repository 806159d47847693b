(Spindle speed changed while it turns, then reversed without M5.)
G21 G90 G0 X10 Y10 Z10
S1000 M3
S2000
G1 X20 F500
M4
M5
M30
