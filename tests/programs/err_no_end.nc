%
(A false WHILE jumps behind its END, which is missing: error 4.)
#50 = 5
WHILE [#50 LT 3] DO1
#50 = #50 + 1
#51 = 1
