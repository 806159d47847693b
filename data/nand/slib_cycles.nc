(Canned cycles of the shipped mill. A block in G73, G74, G76 or G81 to G89)
(calls O9000 + G with the block's words in its locals: #0 and #1 the X and)
(Y move to the hole from where the tool stands, #10 the R level and #11)
(the bottom Z, both absolute Z of the program [an incremental Z counts)
(from R], #12 the return level [the Z where the series of holes began,)
(never below R, for G98; R for G99], #13 how many times the hole is)
(worked [L, 1 when not given], #14 the dwell P in ms [P is given in)
(seconds; 0 when none: no dwell], #15 Q, #16 K [0.5 when not above 0],)
(#17 and #18 the X and Y move to each further hole [0 under G90: the)
(same hole again; the same step under G91], #19 the Z where the tool)
(stands and #25 the spindle)
(code in force [3, 4, 5, 19, 29; -1 when none yet]. A tool below the)
(return level rises to it before it moves in X or Y: after G99 holes a)
(G98 hole crosses at the start level. The controller refuses a cycle before it)
(calls here when a word it needs is missing [R, Z, P of G82, G88, G89, Q)
(of G73, G83, G87], when R and Z are the wrong way round, or at F0. The)
(cycle stays in force until G80 or another motion code: a block with only)
(X or Y works the next hole. Every move names G0 or G1: a block without a)
(motion code would call the cycle again. Spindle codes stay built in.)
(The peck cycles, called without a Q above 0 by M98 or G65, the taps with)
(the spindle the wrong way or stopped and the boring cycles with it)
(stopped stop with alarm 9 before they move; the comment of that line)
(says why. A hole worked once [L1] with the tool at or above the return)
(level is the plain case of a grid: each program first jumps to N200,)
(the same moves without the loop and its bookkeeping [for a peck cycle)
(also K above 0 and more than one peck]; every other call, and every)
(call a program refuses, runs the full program from N100. Labels stand)
(on lines of their own: a line that begins with its label is read anew)
(at every call.)

O9073
(G73 high-speed peck: feed Q deeper each time, back by the retract K)
([0.5 mm when K is not above 0] to break the chip, the last peck ends at)
(Z; then the return level at rapid.)
IF [[#13 EQ 1] * [#19 GE #12] * [#16 GT 0]] GOTO 200
N100
IF [#15 GT 0] GOTO 9
#2500 = 0 (G73 needs a peck depth Q above 0)
N9
#21 = #16
IF [#21 GT 0] GOTO 8
#21 = 0.5
N8
#20 = 0
WHILE [#20 LT #13] DO1
IF [#19 GE #12] GOTO 7
G90 G0 Z#12
N7
#19 = #12
G91 G0 X#0 Y#1
G90 G0 Z#10
#22 = #10
WHILE [#22 GT #11] DO2
#23 = #22 - #15
IF [#23 GT #11] GOTO 1
#23 = #11
N1
G1 Z#23
IF [#23 EQ #11] GOTO 2
G0 Z[#23 + #21]
N2
#22 = #23
END2
G0 Z#12
#20 = #20 + 1
#0 = #17
#1 = #18
END1
GOTO 201
(The plain hole: worked once, no rise first.)
N200
IF [[#15 LE 0] + [#10 LE #11]] GOTO 100
G91 G0 X#0 Y#1
G90 G0 Z#10
#22 = #10
WHILE [#22 - #15 GT #11] DO11
#22 = #22 - #15
G1 Z#22
G0 Z[#22 + #16]
END11
G1 Z#11
G0 Z#12
N201
M99

O9074
(G74 left-hand tapping: the spindle runs counter-clockwise [M4] into the)
(hole, dwells P at Z, turns clockwise [M3] to feed out to R and)
(counter-clockwise again; then the return level at rapid. A spindle)
(turning clockwise or stopped would break the tap: refused.)
IF [[#19 GE #12] * [#13 EQ 1]] GOTO 200
N100
IF [#25 EQ 4] GOTO 9
IF [#25 EQ 29] GOTO 9
IF [#25 EQ -1] GOTO 9
#2500 = 0 (G74 taps counter-clockwise: give M4 first)
N9
#20 = 0
WHILE [#20 LT #13] DO1
IF [#19 GE #12] GOTO 7
G90 G0 Z#12
N7
#19 = #12
G91 G0 X#0 Y#1
G90 G0 Z#10
G1 Z#11
IF [#14 LE 0] GOTO 6
G4 P#14
N6
M3
G1 Z#10
M4
G0 Z#12
#20 = #20 + 1
#0 = #17
#1 = #18
END1
GOTO 201
(The plain hole: worked once, no rise first.)
N200
IF [[#25 NE 4] * [#25 NE 29] * [#25 NE -1]] GOTO 100
G91 G0 X#0 Y#1
G90 G0 Z#10
G1 Z#11
IF [#14 LE 0] GOTO 202
G4 P#14
N202
M3
G1 Z#10
M4
G0 Z#12
N201
M99

O9076
(G76 fine boring: feed to Z, dwell P, orient the spindle [M19], shift the)
(tool Q away from the wall in +X, out to the return level at rapid, shift)
(back and start the spindle again the way it ran. A stopped spindle is)
(refused: the bar would be fed in standing still.)
IF [[#19 GE #12] * [#13 EQ 1]] GOTO 200
N100
IF [#25 EQ 5] GOTO 5
IF [#25 NE 19] GOTO 4
N5
#2500 = 0 (G76 bores with the spindle on: give M3 or M4)
N4
#20 = 0
WHILE [#20 LT #13] DO1
IF [#19 GE #12] GOTO 7
G90 G0 Z#12
N7
#19 = #12
G91 G0 X#0 Y#1
G90 G0 Z#10
G1 Z#11
IF [#14 LE 0] GOTO 6
G4 P#14
N6
M19
G91 G0 X#15
G90 G0 Z#12
G91 G0 X-#15
IF [#25 EQ 4] GOTO 2
M3
GOTO 3
N2
M4
N3
#20 = #20 + 1
#0 = #17
#1 = #18
END1
GOTO 201
(The plain hole: worked once, no rise first.)
N200
IF [[#25 EQ 5] + [#25 EQ 19]] GOTO 100
G91 G0 X#0 Y#1
G90 G0 Z#10
G1 Z#11
IF [#14 LE 0] GOTO 202
G4 P#14
N202
M19
G91 G0 X#15
G90 G0 Z#12
G91 G0 X-#15
IF [#25 EQ 4] GOTO 203
M3
GOTO 201
N203
M4
N201
M99

O9081
(G81 drilling: feed from R to Z, out to the return level at rapid.)
IF [[#19 GE #12] * [#13 EQ 1]] GOTO 200
N100
#20 = 0
WHILE [#20 LT #13] DO1
IF [#19 GE #12] GOTO 7
G90 G0 Z#12
N7
#19 = #12
G91 G0 X#0 Y#1
G90 G0 Z#10
G1 Z#11
G0 Z#12
#20 = #20 + 1
#0 = #17
#1 = #18
END1
GOTO 201
(The plain hole: worked once, no rise first.)
N200
G91 G0 X#0 Y#1
G90 G0 Z#10
G1 Z#11
G0 Z#12
N201
M99

O9082
(G82 spot drilling: as G81 with a dwell P at Z.)
IF [[#19 GE #12] * [#13 EQ 1] * [#14 GT 0]] GOTO 200
N100
#20 = 0
WHILE [#20 LT #13] DO1
IF [#19 GE #12] GOTO 7
G90 G0 Z#12
N7
#19 = #12
G91 G0 X#0 Y#1
G90 G0 Z#10
G1 Z#11
IF [#14 LE 0] GOTO 6
G4 P#14
N6
G0 Z#12
#20 = #20 + 1
#0 = #17
#1 = #18
END1
GOTO 201
(The plain hole: worked once, no rise first.)
N200
G91 G0 X#0 Y#1
G90 G0 Z#10
G1 Z#11
G4 P#14
G0 Z#12
N201
M99

O9083
(G83 peck drilling: feed Q deeper each time and back to R at rapid to)
(clear the chips; down again at rapid to K above the depth reached)
([0.5 mm when K is not above 0]; the last peck ends at Z; then the)
(return level at rapid.)
IF [[#13 EQ 1] * [#19 GE #12] * [#16 GT 0]] GOTO 200
N100
IF [#15 GT 0] GOTO 9
#2500 = 0 (G83 needs a peck depth Q above 0)
N9
#21 = #16
IF [#21 GT 0] GOTO 8
#21 = 0.5
N8
#20 = 0
WHILE [#20 LT #13] DO1
IF [#19 GE #12] GOTO 7
G90 G0 Z#12
N7
#19 = #12
G91 G0 X#0 Y#1
G90 G0 Z#10
#22 = #10
WHILE [#22 GT #11] DO2
#23 = #22 - #15
IF [#23 GT #11] GOTO 1
#23 = #11
N1
IF [#22 EQ #10] GOTO 3
#24 = #22 + #21
IF [#24 LT #10] GOTO 2
#24 = #10
N2
G0 Z#24
N3
G1 Z#23
G0 Z#10
#22 = #23
END2
G0 Z#12
#20 = #20 + 1
#0 = #17
#1 = #18
END1
GOTO 201
(The plain hole: worked once, no rise first.)
N200
#22 = #10 - #15
IF [[#22 LE #11] + [#22 GE #10]] GOTO 100
G91 G0 X#0 Y#1
G90 G0 Z#10
G1 Z#22
G0 Z#10
WHILE [[#22 - #15 GT #11] * [#22 + #16 GE #10]] DO11
G0 Z#10
#22 = #22 - #15
G1 Z#22
G0 Z#10
END11
WHILE [#22 - #15 GT #11] DO12
G0 Z[#22 + #16]
#22 = #22 - #15
G1 Z#22
G0 Z#10
END12
IF [#22 + #16 LT #10] GOTO 101
G0 Z#10
GOTO 102
N101
G0 Z[#22 + #16]
N102
G1 Z#11
G0 Z#10
G0 Z#12
N201
M99

O9084
(G84 tapping: the spindle runs clockwise [M3] into the hole, dwells P at)
(Z, turns counter-clockwise [M4] to feed out to R and clockwise again;)
(then the return level at rapid. A spindle turning counter-clockwise or)
(stopped would break the tap: refused.)
IF [[#19 GE #12] * [#13 EQ 1]] GOTO 200
N100
IF [#25 EQ 3] GOTO 9
IF [#25 EQ 29] GOTO 9
IF [#25 EQ -1] GOTO 9
#2500 = 0 (G84 taps clockwise: give M3 first)
N9
#20 = 0
WHILE [#20 LT #13] DO1
IF [#19 GE #12] GOTO 7
G90 G0 Z#12
N7
#19 = #12
G91 G0 X#0 Y#1
G90 G0 Z#10
G1 Z#11
IF [#14 LE 0] GOTO 6
G4 P#14
N6
M4
G1 Z#10
M3
G0 Z#12
#20 = #20 + 1
#0 = #17
#1 = #18
END1
GOTO 201
(The plain hole: worked once, no rise first.)
N200
IF [[#25 NE 3] * [#25 NE 29] * [#25 NE -1]] GOTO 100
G91 G0 X#0 Y#1
G90 G0 Z#10
G1 Z#11
IF [#14 LE 0] GOTO 202
G4 P#14
N202
M4
G1 Z#10
M3
G0 Z#12
N201
M99

O9085
(G85 boring: feed to Z and feed back to R; then the return level.)
IF [[#19 GE #12] * [#13 EQ 1]] GOTO 200
N100
#20 = 0
WHILE [#20 LT #13] DO1
IF [#19 GE #12] GOTO 7
G90 G0 Z#12
N7
#19 = #12
G91 G0 X#0 Y#1
G90 G0 Z#10
G1 Z#11
G1 Z#10
G0 Z#12
#20 = #20 + 1
#0 = #17
#1 = #18
END1
GOTO 201
(The plain hole: worked once, no rise first.)
N200
G91 G0 X#0 Y#1
G90 G0 Z#10
G1 Z#11
G1 Z#10
G0 Z#12
N201
M99

O9086
(G86 boring: feed to Z, dwell P when given, stop the spindle, out to the)
(return level at rapid and start the spindle again the way it ran. A)
(stopped spindle is refused: the bar would be fed in standing still.)
IF [[#19 GE #12] * [#13 EQ 1]] GOTO 200
N100
IF [#25 EQ 5] GOTO 5
IF [#25 NE 19] GOTO 4
N5
#2500 = 0 (G86 bores with the spindle on: give M3 or M4)
N4
#20 = 0
WHILE [#20 LT #13] DO1
IF [#19 GE #12] GOTO 7
G90 G0 Z#12
N7
#19 = #12
G91 G0 X#0 Y#1
G90 G0 Z#10
G1 Z#11
IF [#14 LE 0] GOTO 6
G4 P#14
N6
M5
G0 Z#12
IF [#25 EQ 4] GOTO 2
M3
GOTO 3
N2
M4
N3
#20 = #20 + 1
#0 = #17
#1 = #18
END1
GOTO 201
(The plain hole: worked once, no rise first.)
N200
IF [[#25 EQ 5] + [#25 EQ 19]] GOTO 100
G91 G0 X#0 Y#1
G90 G0 Z#10
G1 Z#11
IF [#14 LE 0] GOTO 202
G4 P#14
N202
M5
G0 Z#12
IF [#25 EQ 4] GOTO 203
M3
GOTO 201
N203
M4
N201
M99

O9087
(G87 back boring, from below: orient the spindle, shift Q in +X, down to)
(R below the part at rapid, shift back, spindle on the way it ran, feed)
(up to Z, dwell P, orient, shift, up to the start level at rapid, shift)
(back, spindle on. It returns to the level it started from, so it needs)
(G98; a stopped spindle is refused.)
IF [[#19 GE #12] * [#13 EQ 1]] GOTO 200
N100
IF [#12 NE #10] GOTO 9
#2500 = 0 (G87 returns to the level it started from: give G98)
N9
IF [#25 EQ 5] GOTO 5
IF [#25 NE 19] GOTO 4
N5
#2500 = 0 (G87 bores with the spindle on: give M3 or M4)
N4
#20 = 0
WHILE [#20 LT #13] DO1
IF [#19 GE #12] GOTO 7
G90 G0 Z#12
N7
#19 = #12
G91 G0 X#0 Y#1
M19
G91 G0 X#15
G90 G0 Z#10
G91 G0 X-#15
IF [#25 EQ 4] GOTO 2
M3
GOTO 3
N2
M4
N3
G90 G1 Z#11
IF [#14 LE 0] GOTO 6
G4 P#14
N6
M19
G91 G0 X#15
G90 G0 Z#12
G91 G0 X-#15
IF [#25 EQ 4] GOTO 1
M3
GOTO 8
N1
M4
N8
#20 = #20 + 1
#0 = #17
#1 = #18
END1
GOTO 201
(The plain hole: worked once, no rise first.)
N200
IF [[#12 EQ #10] + [#25 EQ 5] + [#25 EQ 19]] GOTO 100
G91 G0 X#0 Y#1
M19
G91 G0 X#15
G90 G0 Z#10
G91 G0 X-#15
IF [#25 EQ 4] GOTO 204
M3
GOTO 205
N204
M4
N205
G90 G1 Z#11
IF [#14 LE 0] GOTO 202
G4 P#14
N202
M19
G91 G0 X#15
G90 G0 Z#12
G91 G0 X-#15
IF [#25 EQ 4] GOTO 203
M3
GOTO 201
N203
M4
N201
M99

O9088
(G88 boring: feed to Z, dwell P and stop the spindle. The tool cannot be)
(taken out by hand here [jogging waits for the run's end], so it leaves)
(at rapid to the return level and the spindle starts again the way it)
(ran. A stopped spindle is refused.)
IF [[#19 GE #12] * [#13 EQ 1]] GOTO 200
N100
IF [#25 EQ 5] GOTO 5
IF [#25 NE 19] GOTO 4
N5
#2500 = 0 (G88 bores with the spindle on: give M3 or M4)
N4
#20 = 0
WHILE [#20 LT #13] DO1
IF [#19 GE #12] GOTO 7
G90 G0 Z#12
N7
#19 = #12
G91 G0 X#0 Y#1
G90 G0 Z#10
G1 Z#11
IF [#14 LE 0] GOTO 6
G4 P#14
N6
M5
G0 Z#12
IF [#25 EQ 4] GOTO 2
M3
GOTO 3
N2
M4
N3
#20 = #20 + 1
#0 = #17
#1 = #18
END1
GOTO 201
(The plain hole: worked once, no rise first.)
N200
IF [[#25 EQ 5] + [#25 EQ 19]] GOTO 100
G91 G0 X#0 Y#1
G90 G0 Z#10
G1 Z#11
IF [#14 LE 0] GOTO 202
G4 P#14
N202
M5
G0 Z#12
IF [#25 EQ 4] GOTO 203
M3
GOTO 201
N203
M4
N201
M99

O9089
(G89 boring: as G85 with a dwell P at Z.)
IF [[#19 GE #12] * [#13 EQ 1] * [#14 GT 0]] GOTO 200
N100
#20 = 0
WHILE [#20 LT #13] DO1
IF [#19 GE #12] GOTO 7
G90 G0 Z#12
N7
#19 = #12
G91 G0 X#0 Y#1
G90 G0 Z#10
G1 Z#11
IF [#14 LE 0] GOTO 6
G4 P#14
N6
G1 Z#10
G0 Z#12
#20 = #20 + 1
#0 = #17
#1 = #18
END1
GOTO 201
(The plain hole: worked once, no rise first.)
N200
G91 G0 X#0 Y#1
G90 G0 Z#10
G1 Z#11
G4 P#14
G1 Z#10
G0 Z#12
N201
M99
