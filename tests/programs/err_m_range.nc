%
(M codes run up to 9999: M10000 is error 12.)
#50 = 1
M10000
#51 = 1
