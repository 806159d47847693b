%
(The square root of a negative number is no finite value: error 15.)
#50 = 1
#51 = SQRT[-4]
#52 = 1
