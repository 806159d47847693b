%
(Dwell and outputs in stream order: the spindle, coolant and numbered)
(outputs switch between the moves, and G4 P holds the path P milliseconds.)
G90 G1 X5 F3000
M3 S6000
M8
#1553 = 1
G4 P500
G1 X10
#1553 = 0
#1557 = 1
M5
G1 X12
