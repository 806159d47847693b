%
(Sample: dwells and output changes. The spindle starts and is given a)
(second to come up to speed, coolant and output 5 switch on between two)
(moves, a half-second dwell holds the tool at the end of the slot, and)
(everything is switched off again in program order.)
G90 G17 G21 G40 G49 G54
G0 X0 Y0 Z5
M3 S12000
G4 P1000 (spindle up to speed)
M8
#1556 = 1 (output 5: air blast on)
G1 Z-1 F300
G1 X20 F1200
G4 P500 (dwell at the end of the slot)
G1 Z5 F600
#1556 = 0 (air blast off)
M9
M5
G0 X0 Y0
M30
