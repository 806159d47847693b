%
(A call of a program that is in no indexed file: error 2.)
#50 = 1
M98 P4321
#51 = 1
