%
(GOTO forward and back, IF with a true and a false condition, a computed target.)
#50 = 0
N10 #50 = #50 + 1
IF [#50 LT 5] GOTO 10
GOTO 30
#51 = 99
N30 #52 = #50 * 10
IF [0] GOTO 40
#53 = 1
N40 #54 = 2
GOTO [20 + 30]
#55 = 99
N50 G90 G1 X[#52 / 10] F3000
