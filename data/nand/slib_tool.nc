(Tool change of the shipped mill, which has no tool changer. A T word calls)
(O20000 with the tool number in #1; the line "T2" alone is the change, and)
(T with M6 in one block is error 20 [one macro call per block]. M6 on a line)
(of its own changes to the tool of the last T word [#495] when that is not)
(the tool in the spindle, so "T2" then "M6" changes once. The tool already)
(in use changes nothing. Another tool [O8006]: the spindle stops once the)
(moves before it have ended and a message box names the tool to put in;)
(Enter confirms the change: only then the tool becomes the current tool)
([parameter 800 as #1300, which selects its offsets] and the run goes on,)
(with the run timer the box paused restarted. A Stop, a reset, a crash or)
(a power failure in the box leaves the tool that was in the spindle current,)
(so the next start asks again. A machine with a changer replaces this)
(file. Without an O20000 a T word stops the run with alarm 2 at its line)
(and no axis moves after it.)
O20000
#495 = #1
G65 P8006 T#1
M99
O10006
IF [#495 LT 1] GOTO 1
G65 P8006 T#495
N1
M99
O8006
IF [#18 EQ #1300] GOTO 1
M5
#1510 = #18
#1505 = 1 (Put in tool T%.0f, then press Enter)
#1300 = #18
#1507 = 1
N1
M99
