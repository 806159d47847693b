%
(M98 with a repeat count, nested calls, G65 with arguments into the callee's)
(locals, M99 back to the caller, M30 at the end.)
#50 = 0
M98 P100 L3
#51 = #50
G65 P200 X3 Y4 R2
#53 = #1
M98 P300
G90 G1 X#52 F3000
M30
#56 = 99
O100
#50 = #50 + 1
M99
O200
#52 = SQRT[#1 * #1 + #2 * #2]
#54 = #10
#1 = 99
M99
O300
M98 P100
#55 = #50
M99
