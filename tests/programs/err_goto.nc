%
(A GOTO to a label the program does not have: error 5.)
#50 = 1
GOTO 77
#51 = 1
N7 #52 = 1
