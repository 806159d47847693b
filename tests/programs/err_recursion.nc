%
(A program that calls itself while it runs: error 18 at the inner call.)
M98 P100
#51 = 1
M30
O100
#50 = #50 + 1
M98 P100
M99
