%
(Division by zero: error 10 stops the run at its line. The read of #1630)
(waits until the move before it has been executed.)
G90 G1 X2 F3000
#50 = #1630
#51 = 4 / #50
#52 = 1
G1 X4
