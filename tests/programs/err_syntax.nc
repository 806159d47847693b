%
(A syntax error is found by the index pass: nothing of the program runs.)
G90 G1 X2 F3000
#50 = 1
G1 X[1 + 
#51 = 1
