(Reference return and moves in machine coordinates of the shipped mill.)
(Its reference point is machine zero, where the axes stand after homing.)
(The library keeps the point a G28 passed through in #496 to #498, and)
(#499 = 1 once a G28 has run; programs leave #495 to #499 to it.)

O9028
(G28: to the given point in program coordinates [#0 to #2: axes not)
(given stay where they are], then Z to the reference point and then X)
(and Y. Only the axes the block names return, #10 to #12 = 1 for X, Y,)
(Z; a G28 without axis words returns all three. An axis that stays is)
(sent to its own machine position #880 to #882.)
G90 G0 X#0 Y#1 Z#2
#496 = #0
#497 = #1
#498 = #2
#499 = 1
IF [#12 NE 1] GOTO 1
G53 Z0
N1
G53 X[#880 * [1 - #10]] Y[#881 * [1 - #11]]
M99

O9029
(G29: from the reference point through the point of the last G28 to the)
(given point [#0 to #2]; without a G28 since the start, straight there.)
IF [#499 NE 1] GOTO 1
G90 G0 X#496 Y#497 Z#498
N1
G90 G0 X#0 Y#1 Z#2
M99

O9053
(G53: a move in machine coordinates. #0 to #2 are the distances to go,)
(#10 the feed and #12 1 for a move at that feed: G53 G1, or G53 with an F)
(of its own; else at rapid as G0, Z alone first when it rises.)
IF [#12 EQ 1] GOTO 1
G91 G0 X#0 Y#1 Z#2
GOTO 2
N1
G91 G1 X#0 Y#1 Z#2 F#10
N2
M99
