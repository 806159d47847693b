(Spindle key M4: the spindle runs counter-clockwise at the manual)
(speed, parameter 85.)
M4 S#585
