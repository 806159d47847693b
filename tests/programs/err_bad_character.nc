%
(A character outside the dialect: the index pass reports it, nothing runs.)
#50 = 1
G1 X1 @ F3000
#51 = 1
