(Spindle key M3: the spindle runs clockwise at the manual speed,)
(parameter 85.)
M3 S#585
