%
(G codes run from 0 to 199: G200 is error 13.)
#50 = 1
G200 X1
#51 = 1
