%
(Compensation with D0: error 52. The move before it, held by the)
(compensation ring for its look-ahead, is not run.)
G90 G17 G1 X-5 Y-5 F3000
G41 D0 X0 Y0
#50 = 1
