%
(Sample: a program with a deliberate error. The feed of the last move is)
(computed from a variable that was never set; the division by zero stops)
(the run on line 12 with message 10, "Division by zero", and nothing after)
(it is executed.)
G90 G17 G21 G40 G49 G54
G0 X0 Y0 Z5
G1 X10 F1200
G1 Y10
#100 = #1630 (waits for the moves above to finish)
#101 = 1200 (feed for the next move)
#102 = #101 / #1 (#1 was never set: division by zero)
G1 X0 F#102
G1 Y0
M30
