(Tool change of the shipped mill, which has no tool changer. A T word calls)
(O20000 with the tool number in #1; the line "T2" alone is the change, and)
(T with M6 in one block is error 20. The tool already in use changes)
(nothing. Another tool: the spindle stops once the moves before it have)
(ended, the tool becomes the current tool [parameter 800 as #1300, which)
(selects its offsets] and a message box asks for it; the run goes on)
(after Enter, which restarts the run timer the box paused. A machine with)
(a changer replaces this file. Without an O20000 a T word stops the run)
(with alarm 2 at its line and no axis moves after it.)
O20000
IF [#1 EQ #1300] GOTO 1
M5
#1300=#1
#1505=1 (Put in the tool the program asks for, then Enter)
#1507=1
N1
M99
