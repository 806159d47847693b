(M codes of the shipped mill that run as programs [O10000 + M]. M3, M4,)
(M5, M8 to M11, M29, M2, M30 and M47 are built in or in slib0.nc; M6 is)
(in slib_tool.nc.)

O10000
(M0 program stop: the run holds at the end of this block as a feed hold)
(does [pause.nc runs, the spindle and coolant stay as they are] and the)
(message line shows the comment of the M0 block; cycle start goes on with)
(the block after the M0. In an MDI line or another auxiliary run, which a)
(hold does not hold, it does nothing.)
IF [#1630 NE 0] GOTO 1
#1620 = 2
N1
M99

O10001
(M1 optional stop: this machine has no optional-stop switch, so M1 stops)
(as M0 does.)
IF [#1630 NE 0] GOTO 1
#1620 = 2
N1
M99

O10007
(M7 mist coolant: the mill has one coolant output, the one of M8.)
M8
M99

O10019
(M19 spindle orientation: the mill has no orientation drive; the spindle)
(stops [M5] and stands where it coasts to.)
M5
M99
